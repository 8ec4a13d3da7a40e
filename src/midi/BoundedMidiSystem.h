#pragma once

#include "midi/BoundedWorker.h"
#include "midi/MidiSystem.h"

#include <chrono>
#include <functional>
#include <memory>

// A MidiSystem over another whose calls all run on one BoundedWorker of its own, so that a frozen
// service never holds the caller's thread longer than the worker's limit. A call that does not end
// in time fails with NoAnswerText, or reads as 0 devices; an output argument then keeps its value.
// The inner system is used on the worker's thread only, with two exceptions: isLost(), asked
// before every send, goes to it at once (it must answer from any thread without waiting for the
// service), and so do the traits (reopensClosedPort, startFailuresOnce), which ask no service.
// The inner system is destroyed on the worker too, after the calls queued before.
class BoundedMidiSystem final : public MidiSystem {
public:
    static const char* const NoAnswerText; // "The MIDI service does not answer"

    BoundedMidiSystem(std::unique_ptr<MidiSystem> inner, std::chrono::milliseconds limit);
    ~BoundedMidiSystem() override;
    BoundedMidiSystem(const BoundedMidiSystem&) = delete;
    BoundedMidiSystem& operator=(const BoundedMidiSystem&) = delete;

    // Work on the inner system that no caller waits for: queued now (post), or run once the worker
    // has been idle for a while after a burst of calls, replacing any earlier one (whenIdle).
    using Task = std::function<void(MidiSystem& inner)>;
    void post(Task task);
    void whenIdle(Task task);

    int deviceCount() override;
    int listDevices() override;
    MidiStatus describe(int device, std::string& name) override;
    MidiStatus open(int device, Handle& handle) override;
    MidiStatus close(Handle handle) override;
    bool isLost(Handle handle) override;
    MidiStatus sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) override;
    MidiStatus connectionCount(Handle handle, int& count) override;
    bool reopensClosedPort() const override;
    bool startFailuresOnce() const override;

private:
    template <typename F> auto call(F f);
    template <typename F> MidiStatus status(F f);
    template <typename T, typename F> MidiStatus status(T& out, F f);

    std::shared_ptr<MidiSystem> inner_; // tasks hold it too: one may outlive its caller's wait
    BoundedWorker worker_;
};
