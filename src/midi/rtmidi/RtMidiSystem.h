#pragma once

#include "midi/MidiSystem.h"

#include <memory>
#include <string>

// The MIDI output service of a Linux desktop through RtMidi: the ALSA sequencer when it can be
// opened, otherwise a running JACK server. Device -1 is a virtual output port of our own that other
// programs connect to the device; it exists while it is open (on JACK from a moment after the open,
// once the calls stop, or from the first call that needs it). Nothing is printed: the service's
// messages become the texts of failed calls. Its calls wait for the service as long as it takes and
// come from one thread at a time, except isLost(), which answers at once from any thread: the
// programs use it on a worker of its own (OpenRtMidiSystem).
class RtMidiSystem final : public MidiSystem {
public:
    // Automatic: the ALSA sequencer when it can be opened, otherwise JACK. Jack: JACK only.
    enum class Service { Automatic, Jack };

    explicit RtMidiSystem(std::string clientName, Service service = Service::Automatic);
    ~RtMidiSystem() override;
    RtMidiSystem(const RtMidiSystem&) = delete;
    RtMidiSystem& operator=(const RtMidiSystem&) = delete;

    int deviceCount() override;
    int listDevices() override;
    MidiStatus describe(int device, std::string& name) override;
    MidiStatus open(int device, Handle& handle) override;
    MidiStatus close(Handle handle) override;
    bool isLost(Handle handle) override;
    MidiStatus sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) override;
    MidiStatus connectionCount(Handle handle, int& count) override;

    // Slow work best done when no caller waits: makes device -1's port if its open left that for
    // later (JACK), and opens the JACK client that watches the server. Nothing on the ALSA
    // sequencer, or once both are done.
    void finishPending();

    // Name of device -1 as describe() reports it.
    static const char* const VirtualPortDescription;
    // Device -1's port as patchbays show it, after the client's name and a colon.
    static const char* const VirtualPortName;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// An RtMidiSystem as the programs use it, in a BoundedMidiSystem: every call waits for the service
// at most two seconds, and one that does not answer in time fails with "The MIDI service does not
// answer". Connecting starts at once.
std::unique_ptr<MidiSystem>
OpenRtMidiSystem(std::string clientName,
                 RtMidiSystem::Service service = RtMidiSystem::Service::Automatic);
