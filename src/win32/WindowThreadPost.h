#pragma once

#include "midi/PostToOwner.h"

#include <memory>
#include <mutex>
#include <windows.h>

// Runs tasks on a window's thread: each task travels as a posted message that the window hands to
// Run(). Posting works from any thread; once Close() has run, tasks are dropped, and the ones
// still in the queue are deleted without running.
class WindowThreadPost {
public:
    WindowThreadPost(HWND window, UINT message);
    ~WindowThreadPost();
    WindowThreadPost(const WindowThreadPost&) = delete;
    WindowThreadPost& operator=(const WindowThreadPost&) = delete;

    PostToOwner Poster() const;
    // The window received the message: runs its task once.
    static void Run(LPARAM task);
    // On the window's thread, before the window is destroyed.
    void Close();

private:
    struct Target {
        std::mutex mutex;
        HWND window;
        UINT message;
    };
    std::shared_ptr<Target> target_;
};
