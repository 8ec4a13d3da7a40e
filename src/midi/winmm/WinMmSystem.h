#pragma once

#include "midi/MidiSystem.h"

#include <cstdint>
#include <memory>

struct WinMmApi;

// The Windows MIDI output service (WinMM). Device -1 is the MIDI mapper (the system's default
// output), 0..N-1 the system's output devices in its own numbering; names are the devices' product
// names in UTF-8 and failures carry the system's error texts. Made, called and destroyed on one
// thread (the window's). `done` of a send runs where the system reports the buffer finished: on a
// thread of the system's (Windows' drivers), or on the calling thread inside sendLong() (wine's) or
// inside close(): buffers still queued are given back first, and one the system has marked done
// counts as finished there, whether its report comes later or never. It runs under a lock, so it
// may only hand the news on (post it) and must call nothing of this object. The message's header
// is unprepared and freed later on the calling thread, at the next send or close. Destroying the
// object closes the ports still open. A port closed without the system's say (lost, or at the
// object's end) whose close the system refused leaves the messages it still holds allocated for
// the process's life, and their `done` never runs.
class WinMmSystem final : public MidiSystem {
public:
    WinMmSystem();
    // Over other functions than the system's (a test's scripted driver); api outlives the object.
    explicit WinMmSystem(const WinMmApi& api);
    ~WinMmSystem() override;
    WinMmSystem(const WinMmSystem&) = delete;
    WinMmSystem& operator=(const WinMmSystem&) = delete;

    int deviceCount() override;
    MidiStatus describe(int device, std::string& name) override;
    MidiStatus open(int device, Handle& handle) override;
    MidiStatus close(Handle handle) override;
    // A port whose device went away under it: a send was refused as no driver or no device.
    bool isLost(Handle handle) override;
    MidiStatus sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) override;
    // WinMM does not tell who listens on a port: always fails, with ConnectionsUnknownText.
    MidiStatus connectionCount(Handle handle, int& count) override;
    // WinMM's device numbers stay for the program's run.
    bool reopensClosedPort() const override { return false; }
    bool startFailuresOnce() const override { return false; }

    // The failure of a WinMM call with that result code: the system's description of the code,
    // none when the system has no text for it.
    static MidiStatus Failure(std::uint32_t code);

    static const char* const ConnectionsUnknownText;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
