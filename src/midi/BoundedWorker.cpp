#include "midi/BoundedWorker.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace {

enum class JobStatus { Pending, Running, Finished, Abandoned };

constexpr std::chrono::milliseconds IdleDelay{250};

struct Job {
    BoundedWorker::Task task;
    JobStatus status = JobStatus::Pending;
};

} // namespace

struct BoundedWorker::State {
    std::mutex mutex;
    std::condition_variable wake;     // the worker: work queued, or stop
    std::condition_variable finished; // callers: a job ended, or the thread ended
    std::deque<std::shared_ptr<Job>> queue;
    BoundedWorker::Task idle;
    bool idleDue = false; // work was done since the idle task last ran
    bool stopping = false;
    bool exited = false;
    bool busy = false;        // the worker is inside an item (a job or the idle task)
    std::uint64_t item = 0;   // number of the item the worker is in, or was last in
    std::uint64_t gaveUp = 0; // a caller gave up while the worker was in this item
    std::chrono::steady_clock::time_point gaveUpAt;

    // The worker is still in the item a caller gave up on, and that was a moment ago: the calls
    // of the same action, which come right after, fail at once; a later action waits again.
    bool justGaveUp() const {
        return busy && gaveUp == item &&
               std::chrono::steady_clock::now() - gaveUpAt < std::chrono::seconds(1);
    }

    static void loop(const std::shared_ptr<State>& self) {
        State& s = *self;
        std::unique_lock lock(s.mutex);
        for (;;) {
            s.wake.wait(lock,
                        [&] { return s.stopping || !s.queue.empty() || (s.idleDue && s.idle); });
            // The idle task waits for a quiet moment: calls come in bursts (a start, a send).
            if (s.queue.empty() && !s.stopping &&
                s.wake.wait_for(lock, IdleDelay, [&] { return s.stopping || !s.queue.empty(); }))
                continue;
            if (!s.queue.empty()) {
                const std::shared_ptr<Job> job = std::move(s.queue.front());
                s.queue.pop_front();
                if (job->status == JobStatus::Abandoned)
                    continue;
                job->status = JobStatus::Running;
                Task task = std::move(job->task);
                s.busy = true;
                ++s.item;
                lock.unlock();
                task();
                task = nullptr; // what it held goes here, on the worker
                lock.lock();
                s.busy = false;
                job->status = JobStatus::Finished;
                s.idleDue = true;
                s.finished.notify_all();
                continue;
            }
            if (s.stopping)
                break;
            s.idleDue = false;
            Task idle = s.idle;
            s.busy = true;
            ++s.item;
            lock.unlock();
            idle();
            idle = nullptr;
            lock.lock();
            s.busy = false;
        }
        s.idle = nullptr;
        s.exited = true;
        s.finished.notify_all();
    }
};

BoundedWorker::BoundedWorker(std::chrono::milliseconds limit)
    : limit_(limit)
    , state_(std::make_shared<State>()) {
    std::thread([state = state_] { State::loop(state); }).detach();
}

BoundedWorker::~BoundedWorker() {
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_all();
    // A stuck worker may never end: leave it, holding its own share of the state. Otherwise wait
    // for the queued work, which may close ports and let the last message leave.
    if (state_->busy && state_->gaveUp == state_->item)
        return;
    state_->finished.wait_for(lock, limit_, [&] { return state_->exited; });
}

bool BoundedWorker::run(Task task) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (s.stopping || s.justGaveUp())
        return false;
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    s.queue.push_back(job);
    s.wake.notify_all();
    if (s.finished.wait_for(lock, limit_, [&] { return job->status == JobStatus::Finished; }))
        return true;
    if (job->status == JobStatus::Pending) {
        job->status = JobStatus::Abandoned;
        job->task = nullptr;
    }
    if (s.busy) {
        s.gaveUp = s.item;
        s.gaveUpAt = std::chrono::steady_clock::now();
    }
    return false;
}

void BoundedWorker::post(Task task) {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping)
        return;
    auto job = std::make_shared<Job>();
    job->task = std::move(task);
    state_->queue.push_back(std::move(job));
    state_->wake.notify_all();
}

void BoundedWorker::whenIdle(Task task) {
    std::lock_guard lock(state_->mutex);
    state_->idle = std::move(task);
    state_->idleDue = true;
    state_->wake.notify_all();
}

bool BoundedWorker::stuck() const {
    std::lock_guard lock(state_->mutex);
    return state_->busy && state_->gaveUp == state_->item;
}
