/*
 * Hands tasks between threads through one mutex-guarded deque: post appends and signals, runFor
 * swaps the whole deque out and runs it unlocked.
 */
#include "cli/PostedTasks.h"

void PostedTasks::post(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    queued_.notify_one();
}

std::size_t PostedTasks::runFor(std::chrono::milliseconds limit) {
    std::deque<std::function<void()>> batch;
    {
        std::unique_lock lock(mutex_);
        // The predicate is checked before sleeping, so tasks already queued run without a wait.
        queued_.wait_for(lock, limit, [this] { return !tasks_.empty(); });
        batch.swap(tasks_);
    }
    // Outside the lock: a task may post again.
    for (std::function<void()>& task : batch)
        task();
    return batch.size();
}
