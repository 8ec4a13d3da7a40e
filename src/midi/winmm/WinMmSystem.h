#pragma once

#include "midi/MidiSystem.h"

#include <cstdint>
#include <memory>

// The Windows MIDI output service (WinMM). Device -1 is the MIDI mapper (the system's default
// output), 0..N-1 the system's output devices in its own numbering; names are the devices' product
// names in UTF-8 and failures carry the system's error texts. Made, called and destroyed on one
// thread; `done` of a send runs on the thread the system reports finished buffers on (inside
// sendLong() under wine), and only ever posts: the buffer itself is released on the calling thread,
// at the next send or close. Destroying it closes the ports still open.
class WinMmSystem final : public MidiSystem {
public:
    WinMmSystem();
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

    // The failure of a WinMM call with that result code: the system's description of the code,
    // none when the system has no text for it.
    static MidiStatus Failure(std::uint32_t code);

    static const char* const ConnectionsUnknownText;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
