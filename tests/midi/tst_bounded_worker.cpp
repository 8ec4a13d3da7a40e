#include "midi/BoundedWorker.h"
#include "support/ThreadGate.h"
#include "support/UnitTest.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST_CASE("runs tasks in order on one other thread") {
    BoundedWorker worker(2s);
    auto order = std::make_shared<std::vector<int>>();
    auto threads = std::make_shared<std::vector<std::thread::id>>();
    for (int i = 0; i < 5; ++i)
        worker.post([=] {
            order->push_back(i);
            threads->push_back(std::this_thread::get_id());
        });
    REQUIRE(worker.run([=] { order->push_back(5); }));
    REQUIRE(*order == (std::vector<int>{0, 1, 2, 3, 4, 5}));
    CHECK(threads->front() != std::this_thread::get_id());
    CHECK(std::count(threads->begin(), threads->end(), threads->front()) == 5);
}

// A service that does not answer: the caller gets its thread back, a call queued behind the
// frozen one never runs late, and once the service answers, calls work again.
TEST_CASE("a frozen call gives up and recovers") {
    BoundedWorker worker(100ms);
    auto gate = std::make_shared<Gate>();
    auto ran = std::make_shared<std::atomic<int>>(0);
    CHECK(!worker.run([=] {
        gate->wait();
        ++*ran;
    }));
    CHECK(worker.stuck());
    CHECK(!worker.run([=] { *ran += 100; })); // refused at once, never run
    gate->open();
    CHECK(eventually([&] { return !worker.stuck(); }));
    CHECK(worker.run([=] { *ran += 10; }));
    CHECK(ran->load() == 11);
}

// A later action waits again for a worker that is still busy, and gets its turn when the
// frozen call ends within its limit.
TEST_CASE("a later call waits again") {
    BoundedWorker worker(2s);
    auto gate = std::make_shared<Gate>();
    CHECK(!worker.run([=] { gate->wait(); }));
    CHECK(!worker.run([] {})); // the same action: at once
    std::this_thread::sleep_for(1100ms);
    std::thread service([gate] {
        std::this_thread::sleep_for(100ms);
        gate->open();
    });
    auto ran = std::make_shared<std::atomic<bool>>(false);
    CHECK(worker.run([=] { *ran = true; }));
    service.join();
    CHECK(ran->load());
}

// A call still queued when its caller gives up never starts.
TEST_CASE("an abandoned queued call never runs") {
    BoundedWorker worker(100ms);
    auto gate = std::make_shared<Gate>();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    worker.post([=] { gate->wait(); }); // no caller waits for this one
    CHECK(gate->waitForWaiter());
    CHECK(!worker.run([=] { *ran = true; }));
    gate->open();
    CHECK(eventually([&] { return !worker.stuck(); }));
    CHECK(worker.run([] {}));
    CHECK(!ran->load());
}

TEST_CASE("the idle task runs after work") {
    BoundedWorker worker(2s);
    auto idle = std::make_shared<std::atomic<int>>(0);
    worker.whenIdle([=] { ++*idle; });
    CHECK(eventually([&] { return idle->load() >= 1; }));
    const int before = idle->load();
    CHECK(worker.run([] {}));
    CHECK(eventually([&] { return idle->load() > before; }));
}

// Ending the program with a frozen service must not hang; the worker's state outlives it.
TEST_CASE("destruction leaves a frozen call behind") {
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        BoundedWorker worker(100ms);
        CHECK(!worker.run([=] {
            gate->wait();
            *finished = true;
        }));
    }
    CHECK(!finished->load());
    gate->open();
    CHECK(eventually([&] { return finished->load(); }));
}

// Work queued before the end still runs (closing ports, letting the last message leave).
TEST_CASE("destruction runs queued work") {
    auto done = std::make_shared<std::atomic<bool>>(false);
    {
        BoundedWorker worker(2s);
        worker.post([=] {
            std::this_thread::sleep_for(20ms);
            *done = true;
        });
    }
    CHECK(done->load());
}
