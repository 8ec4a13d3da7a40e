#pragma once

#include "midi/MidiSystem.h"

#include <memory>
#include <string>

// The MIDI output service of a Linux desktop through RtMidi: the ALSA sequencer when it can be
// opened, otherwise a running JACK server. Device -1 is a virtual output port of our own that other
// programs connect to the device; it exists while it is open. Nothing is printed: the service's
// messages become the texts of failed calls. Every call runs on a worker thread of its own and
// waits for it at most two seconds; a service that does not answer in time fails the call with "The
// MIDI service does not answer". Connecting starts when the object is made.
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

    // Name of device -1 as describe() reports it.
    static const char* const VirtualPortDescription;
    // Device -1's port as patchbays show it, after the client's name and a colon.
    static const char* const VirtualPortName;

private:
    struct Impl;
    struct Calls;
    std::unique_ptr<Calls> calls_;
};
