#pragma once

#include "midi/MidiSystem.h"

// Passes every call on to the service and keeps the handle of the port open through it, so that
// the command line can ask the service about the port the component holds.
class TrackedMidiSystem final : public MidiSystem {
public:
    explicit TrackedMidiSystem(MidiSystem& service)
        : service_(service) {}

    // The port open right now, 0 when none.
    Handle openHandle() const { return open_; }

    int deviceCount() override { return service_.deviceCount(); }
    MidiStatus describe(int device, std::string& name) override {
        return service_.describe(device, name);
    }
    MidiStatus open(int device, Handle& handle) override {
        MidiStatus status = service_.open(device, handle);
        if (status.isOk())
            open_ = handle;
        return status;
    }
    MidiStatus close(Handle handle) override {
        MidiStatus status = service_.close(handle);
        if (status.isOk() && handle == open_)
            open_ = 0;
        return status;
    }
    bool isLost(Handle handle) override { return service_.isLost(handle); }
    MidiStatus sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) override {
        return service_.sendLong(handle, bytes, std::move(done));
    }
    MidiStatus connectionCount(Handle handle, int& count) override {
        return service_.connectionCount(handle, count);
    }

private:
    MidiSystem& service_;
    Handle open_ = 0;
};
