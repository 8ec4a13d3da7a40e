#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A door that tasks on other threads wait at until the test opens it: a service that does not
// answer, for as long as the test wants.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitForWaiter() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_ > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

// Asks `holds` every 10 ms until it is true, for at most 10 s (a limit, not a measure: the
// checks are on what it answers); returns its last answer.
template <typename F> bool eventually(F&& holds) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (holds())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return holds();
}
