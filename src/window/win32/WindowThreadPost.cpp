#include "window/win32/WindowThreadPost.h"

#include <utility>

WindowThreadPost::WindowThreadPost(HWND window, UINT message)
    : target_(std::make_shared<Target>()) {
    target_->window = window;
    target_->message = message;
}

WindowThreadPost::~WindowThreadPost() {
    Close();
}

PostToOwner WindowThreadPost::Poster() const {
    return [target = target_](Task task) {
        Task dropped; // deleted after the lock, as its release may post again
        // Under the lock, so that Close() cannot slip in between the check and the post: no
        // message goes to the window once it may be destroyed.
        const std::lock_guard lock(target->mutex);
        if (!target->window)
            return;
        target->tasks.push_back({target->posted, std::move(task)});
        if (PostMessageW(target->window, target->message, 0, 0)) {
            ++target->posted;
            return;
        }
        // The window is gone, or its queue is full: the task is dropped like after a close.
        dropped = std::move(target->tasks.back().task);
        target->tasks.pop_back();
    };
}

void WindowThreadPost::RunPending() {
    // Held here: a task may close or delete this object.
    const std::shared_ptr<Target> target = target_;
    std::uint64_t end = 0;
    {
        const std::lock_guard lock(target->mutex);
        end = target->posted;
    }
    // One at a time and off the queue before it runs: a nested call goes on with the next.
    for (;;) {
        Task task;
        {
            const std::lock_guard lock(target->mutex);
            if (target->tasks.empty() || target->tasks.front().number >= end)
                return;
            task = std::move(target->tasks.front().task);
            target->tasks.pop_front();
        }
        task();
    }
}

void WindowThreadPost::Close() {
    std::deque<Queued> dropped; // deleted after the lock, as their release may post again
    const std::lock_guard lock(target_->mutex);
    target_->window = nullptr;
    dropped.swap(target_->tasks);
}
