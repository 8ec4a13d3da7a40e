/*
 * Runs BoundedMidiSystem over a scripted service and checks what callers get back when the service
 * answers, refuses, or is held at a gate. The system owns the service, so a test can't look into
 * it afterwards; the service writes to a shared Seen, which the test keeps and reads. Each test
 * builds the system with a time limit: 2s where an answer is expected, 100ms where the gate makes
 * the call run out of time. After a gate opens, tests poll with eventually, because the held call
 * then finishes on another thread.
 */
#include "midi/BoundedMidiSystem.h"
#include "support/ThreadGate.h"
#include "support/UnitTest.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What the scripted service saw, shared with the test: the service itself goes on the worker.
struct Seen {
    // Guards the fields below: the service writes them on the worker while the test may be reading
    // them on its own thread.
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads; // the thread of each call
    std::vector<std::uint8_t> sent;
    std::thread::id destroyedOn;
    bool destroyed = false;

    // Both lists grow under one lock, so entry i of threads belongs to entry i of calls.
    void record(const std::string& call) {
        std::lock_guard lock(mutex);
        calls.push_back(call);
        threads.push_back(std::this_thread::get_id());
    }
};

// A service that answers as scripted; `gate`, when set, holds open() and sendLong() until opened.
class ScriptedSystem final : public MidiSystem {
public:
    ScriptedSystem(std::shared_ptr<Seen> seen, bool fails, std::shared_ptr<Gate> gate = nullptr)
        : seen_(std::move(seen))
        , fails_(fails)
        , gate_(std::move(gate)) {}
    // The lock ends with this body, before seen_ gives up its share, so the mutex still exists
    // when it is unlocked.
    ~ScriptedSystem() override {
        std::lock_guard lock(seen_->mutex);
        seen_->destroyed = true;
        seen_->destroyedOn = std::this_thread::get_id();
    }

    // The two counts differ, 3 here and 4 in listDevices, so a call passed on to the wrong one
    // shows in the result.
    int deviceCount() override {
        seen_->record("deviceCount");
        return 3;
    }
    int listDevices() override {
        seen_->record("listDevices");
        return 4;
    }
    // The name is written even when the answer is a refusal; the refusal test needs this to show
    // that the value is held back from the caller.
    MidiStatus describe(int device, std::string& name) override {
        seen_->record("describe " + std::to_string(device));
        name = "Port " + std::to_string(device);
        return result();
    }
    MidiStatus open(int device, Handle& handle) override {
        seen_->record("open " + std::to_string(device));
        // The call is recorded before the wait, and record() has released the mutex by then, so a
        // held call does not block a test that reads Seen.
        if (gate_)
            gate_->wait();
        handle = 7;
        return result();
    }
    MidiStatus close(Handle handle) override {
        seen_->record("close " + std::to_string(handle));
        return result();
    }
    // Records nothing and touches no shared state, so it can answer on the test's thread while the
    // worker is held.
    bool isLost(Handle handle) override { return handle == 9; }
    MidiStatus sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) override {
        seen_->record("sendLong " + std::to_string(handle));
        if (gate_)
            gate_->wait();
        {
            // The bytes are read only after the gate opens. A span still pointing into the
            // caller's buffer would therefore deliver whatever the caller has put there since.
            std::lock_guard lock(seen_->mutex);
            seen_->sent.assign(bytes.begin(), bytes.end());
        }
        // Completion is reported only for a successful send, and only if there is something to
        // call: one test passes an empty Done.
        if (!fails_ && done)
            done();
        return result();
    }
    MidiStatus connectionCount(Handle handle, int& count) override {
        seen_->record("connectionCount " + std::to_string(handle));
        count = 2;
        return result();
    }
    bool reopensClosedPort() const override { return false; }
    bool startFailuresOnce() const override { return false; }

private:
    MidiStatus result() const { return fails_ ? MidiStatus::failed("refused") : MidiStatus::ok(); }

    std::shared_ptr<Seen> seen_;
    bool fails_;
    std::shared_ptr<Gate> gate_;
};

} // namespace

TEST_CASE("every call reaches the service on one other thread, with its answers") {
    auto seen = std::make_shared<Seen>();
    BoundedMidiSystem system(std::make_unique<ScriptedSystem>(seen, false), 2s);
    CHECK(system.deviceCount() == 3);
    CHECK(system.listDevices() == 4);
    std::string name;
    CHECK(system.describe(1, name).isOk());
    CHECK(name == "Port 1");
    MidiSystem::Handle handle = 0;
    CHECK(system.open(2, handle).isOk());
    CHECK(handle == 7);
    bool done = false;
    const std::vector<std::uint8_t> bytes{0xF0, 0x01, 0xF7};
    CHECK(system.sendLong(7, bytes, [&] { done = true; }).isOk());
    // Completion must have been reported by the time sendLong returns, as nothing here waits for
    // it.
    CHECK(done);
    int count = -1;
    CHECK(system.connectionCount(7, count).isOk());
    CHECK(count == 2);
    CHECK(system.close(7).isOk());

    std::lock_guard lock(seen->mutex);
    CHECK(seen->calls == std::vector<std::string>{"deviceCount", "listDevices", "describe 1",
                                                  "open 2", "sendLong 7", "connectionCount 7",
                                                  "close 7"});
    CHECK(seen->sent == bytes);
    // Stops the test on an empty list, where front() below would be undefined.
    REQUIRE(!seen->threads.empty());
    CHECK(seen->threads.front() != std::this_thread::get_id());
    for (const std::thread::id thread : seen->threads)
        CHECK(thread == seen->threads.front());
}

// An output argument takes the service's value only when the call succeeded.
TEST_CASE("a refused call leaves its output arguments as they were") {
    auto seen = std::make_shared<Seen>();
    BoundedMidiSystem system(std::make_unique<ScriptedSystem>(seen, true), 2s);
    // The service writes "Port 1" and then refuses, so finding "before" afterwards proves that its
    // value was dropped. The handle (7 against 5) and the count (2 against -1) work the same way.
    std::string name = "before";
    const MidiStatus described = system.describe(1, name);
    CHECK(!described.isOk());
    CHECK(described.text() == "refused");
    CHECK(name == "before");
    MidiSystem::Handle handle = 5;
    CHECK(!system.open(2, handle).isOk());
    CHECK(handle == 5);
    int count = -1;
    CHECK(!system.connectionCount(7, count).isOk());
    CHECK(count == -1);
}

// A service that does not answer: the caller gets its thread back with the service's text, what
// asks no service still answers, and once the service answers again, so do the calls.
TEST_CASE("a frozen service gives up in time and recovers") {
    auto seen = std::make_shared<Seen>();
    auto gate = std::make_shared<Gate>();
    BoundedMidiSystem system(std::make_unique<ScriptedSystem>(seen, false, gate), 100ms);
    MidiSystem::Handle handle = 5;
    const MidiStatus opened = system.open(2, handle);
    CHECK(!opened.isOk());
    CHECK(opened.text() == BoundedMidiSystem::NoAnswerText);
    CHECK(handle == 5);
    // The script would answer 3, so 0 is what the caller gets when the service is not reached.
    CHECK(system.deviceCount() == 0); // the same action: refused at once
    std::string name = "before";
    CHECK(system.describe(0, name).text() == BoundedMidiSystem::NoAnswerText);
    CHECK(name == "before");
    // Asked of the service directly, while its worker is held.
    CHECK(system.isLost(9));
    CHECK(!system.isLost(7));
    CHECK(!system.reopensClosedPort());
    CHECK(!system.startFailuresOnce());
    gate->open();
    // The worker needs a moment to finish the held open(), so the count is asked repeatedly until
    // it changes from 0 to 3.
    CHECK(eventually([&] { return system.deviceCount() == 3; }));
}

// A late call still gets the bytes the caller sent, although the caller's buffer changed after it
// gave up.
TEST_CASE("a send that outlives its caller sends the bytes given") {
    auto seen = std::make_shared<Seen>();
    auto gate = std::make_shared<Gate>();
    BoundedMidiSystem system(std::make_unique<ScriptedSystem>(seen, false, gate), 100ms);
    std::vector<std::uint8_t> bytes{0xF0, 0x02, 0xF7};
    CHECK(system.sendLong(7, bytes, {}).text() == BoundedMidiSystem::NoAnswerText);
    // Three bytes fit the vector's storage, so this overwrites in place the very memory that was
    // passed to sendLong.
    bytes.assign(3, 0);
    gate->open();
    CHECK(eventually([&] {
        // Locked anew for each poll and released in between, so the worker can get in to store the
        // bytes.
        std::lock_guard lock(seen->mutex);
        return seen->sent.size() == 3;
    }));
    std::lock_guard lock(seen->mutex);
    CHECK(seen->sent == std::vector<std::uint8_t>{0xF0, 0x02, 0xF7});
}

// The service's clients leave on the thread that made every call, after the work queued before.
TEST_CASE("the service goes on the worker, after the work queued") {
    auto seen = std::make_shared<Seen>();
    {
        // The inner scope ends the system while close 7 may still be queued, since post() does not
        // wait for its task.
        BoundedMidiSystem system(std::make_unique<ScriptedSystem>(seen, false), 2s);
        system.post([](MidiSystem& inner) { (void)inner.listDevices(); });
        CHECK(system.deviceCount() == 3);
        system.post([](MidiSystem& inner) { (void)inner.close(7); });
    }
    std::lock_guard lock(seen->mutex);
    // Read without polling: the system's destructor must not return before the service is gone.
    CHECK(seen->destroyed);
    CHECK(seen->calls == std::vector<std::string>{"listDevices", "deviceCount", "close 7"});
    REQUIRE(!seen->threads.empty());
    CHECK(seen->destroyedOn == seen->threads.front());
    CHECK(seen->destroyedOn != std::this_thread::get_id());
}

TEST_CASE("the idle work reaches the service") {
    auto seen = std::make_shared<Seen>();
    BoundedMidiSystem system(std::make_unique<ScriptedSystem>(seen, false), 2s);
    system.whenIdle([](MidiSystem& inner) { (void)inner.listDevices(); });
    CHECK(eventually([&] {
        std::lock_guard lock(seen->mutex);
        // Only the first call is compared, so the test holds however often the idle work has run
        // by then.
        return !seen->calls.empty() && seen->calls.front() == "listDevices";
    }));
}
