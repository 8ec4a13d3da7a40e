#include "cli/PostedTasks.h"
#include "support/UnitTest.h"

#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST_CASE("tasks posted from another thread run on the owner's thread, in the order they came") {
    PostedTasks tasks;
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    constexpr int count = 200;
    std::thread poster([&, post = tasks.poster()] {
        for (int i = 0; i < count; ++i)
            post([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
    });
    // Each call runs what has come so far; the poster's last task ends the loop.
    while (order.size() < count)
        tasks.runFor(60s);
    poster.join();
    std::vector<int> expected(count);
    for (int i = 0; i < count; ++i)
        expected[static_cast<std::size_t>(i)] = i;
    CHECK(order == expected);
    CHECK(threads == std::vector<std::thread::id>(count, owner));
}

TEST_CASE("a call with nothing posted runs nothing") {
    PostedTasks tasks;
    CHECK(tasks.runFor(10ms) == 0);
    CHECK(tasks.runFor(0ms) == 0);
}

// The wait ends with the task, not with its limit: a lost wake-up would hold the test for the
// hour, which CTest's limit turns into a failure.
TEST_CASE("a waiting call wakes up for a task posted meanwhile") {
    PostedTasks tasks;
    bool ran = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(50ms);
        tasks.post([&] { ran = true; });
    });
    const std::size_t count = tasks.runFor(std::chrono::hours(1));
    poster.join();
    CHECK(count == 1);
    CHECK(ran);
}

TEST_CASE("tasks that a task posts run at the next call") {
    PostedTasks tasks;
    std::vector<std::string> log;
    tasks.post([&] {
        log.push_back("first");
        tasks.post([&] { log.push_back("second"); });
    });
    CHECK(tasks.runFor(0ms) == 1);
    CHECK(log == std::vector<std::string>{"first"});
    CHECK(tasks.runFor(0ms) == 1);
    CHECK(log == std::vector<std::string>{"first", "second"});
}
