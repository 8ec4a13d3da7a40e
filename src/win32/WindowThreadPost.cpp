/*
 * Carries tasks to the window's thread as heap pointers in posted messages. Posters share the
 * target with this object, so one that outlives it still finds the mutex and the cleared window.
 */
#include "win32/WindowThreadPost.h"

#include <functional>
#include <utility>

namespace {

using Task = std::function<void()>;

} // namespace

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
        // Under the lock, so that Close() cannot slip in between the check and the post.
        const std::lock_guard lock(target->mutex);
        if (!target->window)
            return;
        // Owned here until the post succeeds; a failed post deletes the task.
        auto posted = std::make_unique<Task>(std::move(task));
        if (PostMessageW(target->window, target->message, 0,
                         reinterpret_cast<LPARAM>(posted.get())))
            posted.release(); // the message owns it now
    };
}

void WindowThreadPost::Run(LPARAM task) {
    // Owned before the call, so the task is deleted even when it throws.
    const std::unique_ptr<Task> owned(reinterpret_cast<Task*>(task));
    (*owned)();
}

void WindowThreadPost::Close() {
    HWND window = nullptr;
    {
        const std::lock_guard lock(target_->mutex);
        // Cleared under the lock, so no post can follow the draining below; a repeated call finds
        // null and returns.
        window = std::exchange(target_->window, nullptr);
    }
    if (!window)
        return;
    MSG msg;
    while (PeekMessageW(&msg, window, target_->message, target_->message, PM_REMOVE))
        delete reinterpret_cast<Task*>(msg.lParam);
}
