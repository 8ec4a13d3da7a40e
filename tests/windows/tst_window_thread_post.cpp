/*
 * Checks that tasks handed to a WindowThreadPost wait until the window's own thread takes its
 * messages, and that closing it drops those still waiting. A test makes a message-only window,
 * posts through a PostToOwner and calls pump(), whose dispatch reaches the window procedure and
 * from there WindowThreadPost::Run. A shared Tally tells two things apart: its counter shows
 * whether a task ran, its use count whether the task still exists. A separate table checks the
 * text conversions in both directions.
 */
#include "platform/win32/WideText.h"
#include "support/UnitTest.h"
#include "win32/WindowThreadPost.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

constexpr UINT TaskMessage = WM_APP;

LRESULT CALLBACK runTasks(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TaskMessage) {
        WindowThreadPost::Run(lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window of this thread that runs the posted tasks.
struct TaskWindow {
    HWND hwnd = nullptr;
    TaskWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = runTasks;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"dodoraz_test_tasks";
        // A second TaskWindow finds the name already registered; the call then fails and the
        // earlier class serves, so its result is not looked at. A window that could not be made
        // shows as a null hwnd, which the tests require against.
        RegisterClassW(&windowClass);
        hwnd = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, windowClass.hInstance, nullptr);
    }
    ~TaskWindow() { DestroyWindow(hwnd); }
    TaskWindow(const TaskWindow&) = delete;
    TaskWindow& operator=(const TaskWindow&) = delete;

    // Runs what is queued now.
    void pump() const {
        MSG msg;
        // PeekMessageW returns at once when nothing is left, so the loop ends instead of blocking.
        while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
};

// Counts a task's runs and how many copies of what it holds are left.
struct Tally {
    std::atomic<int> runs{0};
    std::atomic<DWORD> thread{0};
};

std::function<void()> counted(const std::shared_ptr<Tally>& tally) {
    return [tally] {
        ++tally->runs;
        tally->thread = GetCurrentThreadId();
    };
}

} // namespace

TEST_CASE("posted tasks run on the window's thread, in order, also when posted from others") {
    TaskWindow window;
    REQUIRE(window.hwnd);
    WindowThreadPost post(window.hwnd, TaskMessage);
    const PostToOwner poster = post.Poster();
    std::vector<int> order;
    poster([&] { order.push_back(1); });
    auto tally = std::make_shared<Tally>();
    std::thread other([&] { poster(counted(tally)); });
    // Joining before the next post fixes the order of posting across the two threads.
    other.join();
    poster([&] { order.push_back(2); });
    CHECK(tally->runs == 0); // nothing runs before the window's thread takes its messages
    window.pump();
    CHECK(order == std::vector<int>{1, 2});
    CHECK(tally->runs == 1);
    CHECK(tally->thread == GetCurrentThreadId());
}

TEST_CASE("once closed, queued tasks are deleted unrun and later ones dropped") {
    TaskWindow window;
    REQUIRE(window.hwnd);
    auto tally = std::make_shared<Tally>();
    // Declared outside the block so that it outlives the WindowThreadPost it came from.
    PostToOwner poster;
    {
        WindowThreadPost post(window.hwnd, TaskMessage);
        poster = post.Poster();
        poster(counted(tally));
        poster(counted(tally));
        CHECK(tally.use_count() == 3); // two tasks wait in the queue
        post.Close();
        CHECK(tally.use_count() == 1); // deleted with their messages
        poster(counted(tally));        // after the close
        CHECK(tally.use_count() == 1);
    }
    poster(counted(tally)); // after the poster's owner is gone
    window.pump();
    CHECK(tally->runs == 0);
    CHECK(tally.use_count() == 1);
}

TEST_CASE("texts between UTF-8 and the system's UTF-16") {
    struct Case {
        const char* name;
        std::string utf8;
        std::wstring wide;
    };
    // The accented literal is split because a hex escape takes in each hex digit that follows, and
    // the "e" of "elesta" is one. The last row gives its length, 3, since a plain literal would
    // end at the zero byte and leave only "a".
    const Case cases[] = {
        {"empty", "", L""},
        {"ASCII", "Zerlan MIDI 1", L"Zerlan MIDI 1"},
        {"accented",
         "\xC4\x8C"
         "elesta Out",
         L"\u010Celesta Out"},
        {"beyond the basic plane", "\xF0\x9F\x8E\xB9", L"\U0001F3B9"},
        {"zero byte kept", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        CHECK(Wide(c.utf8) == c.wide);
        CHECK(Utf8(c.wide) == c.utf8);
    }
}
