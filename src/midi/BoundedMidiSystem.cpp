#include "midi/BoundedMidiSystem.h"

#include <optional>
#include <utility>
#include <vector>

const char* const BoundedMidiSystem::NoAnswerText = "The MIDI service does not answer";

BoundedMidiSystem::BoundedMidiSystem(std::unique_ptr<MidiSystem> inner,
                                     std::chrono::milliseconds limit)
    : inner_(std::move(inner))
    , worker_(limit) {}

BoundedMidiSystem::~BoundedMidiSystem() {
    // The last owner lets the inner system go on the worker, once the tasks before it are done.
    worker_.post([inner = std::move(inner_)]() mutable { inner.reset(); });
}

void BoundedMidiSystem::post(Task task) {
    worker_.post([inner = inner_, task = std::move(task)] { task(*inner); });
}

void BoundedMidiSystem::whenIdle(Task task) {
    worker_.whenIdle([inner = inner_, task = std::move(task)] { task(*inner); });
}

// Runs f(inner) on the worker; nothing when the service did not answer in time. What f returns
// is kept by the task itself, which may outlive the wait.
template <typename F> auto BoundedMidiSystem::call(F f) {
    using Result = decltype(f(*inner_));
    auto result = std::make_shared<std::optional<Result>>();
    if (!worker_.run([inner = inner_, result, f = std::move(f)]() mutable { *result = f(*inner); }))
        return std::optional<Result>();
    return std::move(*result);
}

template <typename F> MidiStatus BoundedMidiSystem::status(F f) {
    std::optional<MidiStatus> s = call(std::move(f));
    return s ? std::move(*s) : MidiStatus::failed(NoAnswerText);
}

// Runs f(inner, value) on the worker; `out` takes the value only when the call succeeded.
template <typename T, typename F> MidiStatus BoundedMidiSystem::status(T& out, F f) {
    std::optional<std::pair<MidiStatus, T>> r = call([f = std::move(f)](MidiSystem& inner) {
        T value{};
        MidiStatus status = f(inner, value);
        return std::pair{std::move(status), std::move(value)};
    });
    if (!r)
        return MidiStatus::failed(NoAnswerText);
    if (r->first.isOk())
        out = std::move(r->second);
    return std::move(r->first);
}

int BoundedMidiSystem::deviceCount() {
    return call([](MidiSystem& inner) { return inner.deviceCount(); }).value_or(0);
}

int BoundedMidiSystem::listDevices() {
    return call([](MidiSystem& inner) { return inner.listDevices(); }).value_or(0);
}

MidiStatus BoundedMidiSystem::describe(int device, std::string& name) {
    return status(name, [device](MidiSystem& inner, std::string& text) {
        return inner.describe(device, text);
    });
}

MidiStatus BoundedMidiSystem::open(int device, Handle& handle) {
    return status(handle, [device](MidiSystem& inner, Handle& h) { return inner.open(device, h); });
}

MidiStatus BoundedMidiSystem::close(Handle handle) {
    return status([handle](MidiSystem& inner) { return inner.close(handle); });
}

bool BoundedMidiSystem::isLost(Handle handle) {
    return inner_->isLost(handle);
}

MidiStatus BoundedMidiSystem::sendLong(Handle handle, std::span<const std::uint8_t> bytes,
                                       Done done) {
    // The task keeps its own copy: the caller's buffer may be gone when a late call ends.
    return status(
        [handle, copy = std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
         done = std::move(done)](MidiSystem& inner) { return inner.sendLong(handle, copy, done); });
}

MidiStatus BoundedMidiSystem::connectionCount(Handle handle, int& count) {
    return status(count,
                  [handle](MidiSystem& inner, int& n) { return inner.connectionCount(handle, n); });
}

bool BoundedMidiSystem::reopensClosedPort() const {
    return inner_->reopensClosedPort();
}

bool BoundedMidiSystem::startFailuresOnce() const {
    return inner_->startFailuresOnce();
}
