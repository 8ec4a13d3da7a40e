#include "platform/win32/WideText.h"
#include "support/UnitTest.h"
#include "window/win32/WindowThreadPost.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <windows.h>

namespace {

constexpr UINT TaskMessage = WM_APP;

// A message-only window of this thread that runs the posted tasks, as the main window does.
struct TaskWindow {
    HWND hwnd = nullptr;
    std::optional<WindowThreadPost> post;
    // Off: the message goes to the system's default, as in the main window before its unit is
    // made and after the session has ended.
    bool serving = true;

    TaskWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = runTasks;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"dodoraz_test_tasks";
        RegisterClassW(&windowClass);
        hwnd = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, windowClass.hInstance, nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        post.emplace(hwnd, TaskMessage);
    }
    ~TaskWindow() {
        post.reset();
        DestroyWindow(hwnd);
    }
    TaskWindow(const TaskWindow&) = delete;
    TaskWindow& operator=(const TaskWindow&) = delete;

    // Runs what is queued now.
    void pump() const {
        MSG msg;
        while (PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    static LRESULT CALLBACK runTasks(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<TaskWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == TaskMessage && self && self->serving && self->post) {
            self->post->RunPending();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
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
    const PostToOwner poster = window.post->Poster();
    std::vector<int> order;
    poster([&] { order.push_back(1); });
    auto tally = std::make_shared<Tally>();
    std::thread other([&] { poster(counted(tally)); });
    other.join();
    poster([&] { order.push_back(2); });
    CHECK(tally->runs == 0); // nothing runs before the window's thread takes its messages
    window.pump();
    CHECK(order == std::vector<int>{1, 2});
    CHECK(tally->runs == 1);
    CHECK(tally->thread == GetCurrentThreadId());
    CHECK(tally.use_count() == 1); // the task is deleted once it has run
}

TEST_CASE("once closed, queued tasks are deleted unrun and later ones dropped") {
    TaskWindow window;
    REQUIRE(window.hwnd);
    auto tally = std::make_shared<Tally>();
    const PostToOwner poster = window.post->Poster();
    poster(counted(tally));
    poster(counted(tally));
    CHECK(tally.use_count() == 3); // two tasks wait in the queue
    window.post->Close();
    CHECK(tally.use_count() == 1); // deleted at the close
    poster(counted(tally));        // after the close
    CHECK(tally.use_count() == 1);
    window.pump(); // their messages, still in the window's queue, run nothing
    CHECK(tally->runs == 0);

    SUBCASE("and when the owner goes without a close") {
        window.post.emplace(window.hwnd, TaskMessage);
        const PostToOwner later = window.post->Poster();
        later(counted(tally));
        CHECK(tally.use_count() == 2);
        window.post.reset();
        CHECK(tally.use_count() == 1);
        later(counted(tally)); // after the poster's owner is gone
        CHECK(tally.use_count() == 1);
        window.pump();
        CHECK(tally->runs == 0);
    }
}

TEST_CASE("a task whose deletion posts again is dropped without holding up the close") {
    // What the task holds posts when it goes, as a port's last owner might.
    struct PostsWhenGone {
        PostToOwner poster;
        std::shared_ptr<Tally> tally;
        PostsWhenGone(PostToOwner poster, std::shared_ptr<Tally> tally)
            : poster(std::move(poster))
            , tally(std::move(tally)) {}
        ~PostsWhenGone() { poster(counted(tally)); }
        PostsWhenGone(const PostsWhenGone&) = delete;
        PostsWhenGone& operator=(const PostsWhenGone&) = delete;
    };
    TaskWindow window;
    REQUIRE(window.hwnd);
    auto tally = std::make_shared<Tally>();
    const PostToOwner poster = window.post->Poster();
    auto holder = std::make_shared<PostsWhenGone>(poster, tally);
    poster([holder] { ++holder->tally->runs; });
    holder.reset();
    window.post->Close(); // the task goes, and with it the holder, which posts
    CHECK(tally.use_count() == 1);
    window.pump();
    CHECK(tally->runs == 0);
}

TEST_CASE("a message of the tasks' number from elsewhere runs nothing it did not post") {
    // Another program posts or sends the window the same number, with whatever it holds; a
    // task of this process that the queue does not own stands for a value that happens to
    // point at one.
    auto foreign = std::make_shared<Tally>();
    std::function<void()> foreignTask = counted(foreign);
    struct Case {
        const char* name;
        WPARAM wParam;
        LPARAM lParam;
        bool sent; // SendMessage instead of PostMessage
    };
    const Case cases[] = {
        {"posted, nothing", 0, 0, false},
        {"posted, a small value", 0, 0x10, false},
        {"posted, garbage", 0x1234, static_cast<LPARAM>(0xDEADBEEFCAFEull), false},
        {"posted, all ones", ~WPARAM{0}, -1, false},
        {"posted, a task it does not own", 0, reinterpret_cast<LPARAM>(&foreignTask), false},
        {"sent, nothing", 0, 0, true},
        {"sent, garbage", 0, static_cast<LPARAM>(0xDEADBEEFCAFEull), true},
        {"sent, a task it does not own", 0, reinterpret_cast<LPARAM>(&foreignTask), true},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        TaskWindow window;
        REQUIRE(window.hwnd);
        const auto deliver = [&] {
            if (c.sent)
                SendMessageW(window.hwnd, TaskMessage, c.wParam, c.lParam);
            else
                CHECK(PostMessageW(window.hwnd, TaskMessage, c.wParam, c.lParam));
            window.pump();
        };
        // With no task waiting, then between a task's posting and its own message: that task
        // runs once, whichever message comes first.
        deliver();
        auto tally = std::make_shared<Tally>();
        const PostToOwner poster = window.post->Poster();
        poster(counted(tally));
        deliver();
        CHECK(tally->runs == 1);
        window.pump();
        CHECK(tally->runs == 1);
        CHECK(tally.use_count() == 1);
        CHECK(foreign->runs == 0);
        CHECK(foreign.use_count() == 2); // still held by foreignTask alone: never deleted
    }
}

TEST_CASE("a message passed to the system's default leaves its task waiting") {
    // As in the main window before its unit is made, or after the session has ended.
    TaskWindow window;
    REQUIRE(window.hwnd);
    auto tally = std::make_shared<Tally>();
    const PostToOwner poster = window.post->Poster();
    window.serving = false;
    poster(counted(tally));
    window.pump();
    CHECK(tally->runs == 0);
    CHECK(tally.use_count() == 2); // waits, not lost

    SUBCASE("it runs with the next message that the window serves, before the newer task") {
        std::vector<int> order;
        poster([&] { order.push_back(tally->runs); });
        window.serving = true;
        window.pump();
        CHECK(tally->runs == 1);
        CHECK(order == std::vector<int>{1});
        CHECK(tally.use_count() == 1);
    }
    SUBCASE("it is deleted unrun at the close") {
        window.post->Close();
        CHECK(tally.use_count() == 1);
        window.serving = true;
        window.pump();
        CHECK(tally->runs == 0);
    }
}

TEST_CASE("tasks that post and pump run once each, in the order they were posted") {
    TaskWindow window;
    REQUIRE(window.hwnd);
    const PostToOwner poster = window.post->Poster();
    std::vector<std::string> order;
    const auto note = [&](const char* what) {
        return [&order, what] {
            order.emplace_back(what);
        };
    };

    SUBCASE("a task that posts: the new one waits for its own message") {
        poster([&] {
            order.emplace_back("A");
            poster(note("C"));
        });
        poster(note("B"));
        window.post->RunPending(); // as for one message
        CHECK(order == std::vector<std::string>{"A", "B"});
        window.post->RunPending();
        CHECK(order == std::vector<std::string>{"A", "B", "C"});
        window.pump(); // the three messages find nothing left
        CHECK(order == std::vector<std::string>{"A", "B", "C"});
    }
    SUBCASE("a task that pumps messages, as a message box does") {
        poster([&] {
            order.emplace_back("A");
            poster(note("D"));
            window.pump();
            order.emplace_back("A ends");
        });
        poster(note("B"));
        poster(note("C"));
        window.pump();
        CHECK(order == std::vector<std::string>{"A", "B", "C", "D", "A ends"});
    }
    SUBCASE("a task that pumps within one that pumps") {
        poster([&] {
            order.emplace_back("A");
            window.pump();
            order.emplace_back("A ends");
        });
        poster([&] {
            order.emplace_back("B");
            poster(note("D"));
            window.pump();
            order.emplace_back("B ends");
        });
        poster(note("C"));
        window.pump();
        CHECK(order == std::vector<std::string>{"A", "B", "C", "D", "B ends", "A ends"});
    }
    SUBCASE("a task that closes: the ones after it are deleted unrun") {
        auto tally = std::make_shared<Tally>();
        poster([&] {
            order.emplace_back("A");
            window.post.reset();
        });
        poster(counted(tally));
        poster(counted(tally));
        CHECK(tally.use_count() == 3);
        window.pump();
        CHECK(order == std::vector<std::string>{"A"});
        CHECK(tally->runs == 0);
        CHECK(tally.use_count() == 1);
    }
}

TEST_CASE("texts between UTF-8 and the system's UTF-16") {
    struct Case {
        const char* name;
        std::string utf8;
        std::wstring wide;
    };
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
