#pragma once

#include "midi/PostToOwner.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// Tasks posted from any thread to the thread that owns the queue, which runs them when it asks
// for them: the event queue of a program without a toolkit. Must outlive everything that posts.
class PostedTasks {
public:
    PostedTasks() = default;
    PostedTasks(const PostedTasks&) = delete;
    PostedTasks& operator=(const PostedTasks&) = delete;

    // Queues `task`; from any thread.
    void post(std::function<void()> task);
    // Posts to this queue.
    PostToOwner poster() {
        return [this](std::function<void()> task) {
            post(std::move(task));
        };
    }

    // Runs the tasks queued so far, in the order they came, on the calling thread; when none is
    // queued, first waits up to `limit` for one. Tasks that these tasks post wait for the next
    // call. Returns how many ran.
    std::size_t runFor(std::chrono::milliseconds limit);

private:
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> tasks_;
};
