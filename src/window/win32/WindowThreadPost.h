#pragma once

#include "midi/PostToOwner.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <windows.h>

// Runs tasks on a window's thread. The tasks wait here, in the order they came; each posting
// also posts the window a message that carries nothing, and the window calls RunPending() when
// it gets one. A message of that number from anyone else thus runs nothing but the tasks already
// waiting here. Posting works from any thread; once Close() has run, tasks are dropped, and the
// ones still waiting are deleted without running.
class WindowThreadPost {
public:
    WindowThreadPost(HWND window, UINT message);
    ~WindowThreadPost();
    WindowThreadPost(const WindowThreadPost&) = delete;
    WindowThreadPost& operator=(const WindowThreadPost&) = delete;

    PostToOwner Poster() const;
    // The window received the message: runs, on its thread and in order, the tasks that wait at
    // this call, each once. Tasks that these post wait for their own message. A task may pump
    // messages (a message box): the calls that this nests run the tasks after it.
    void RunPending();
    // Before the window is destroyed.
    void Close();

private:
    using Task = std::function<void()>;
    struct Queued {
        std::uint64_t number; // in the order of posting, from 0
        Task task;
    };
    struct Target {
        std::mutex mutex;
        HWND window;
        UINT message;
        std::deque<Queued> tasks;
        std::uint64_t posted = 0; // the number of the next task
    };
    std::shared_ptr<Target> target_;
};
