// The Linux desktop's MIDI service: RtMidi over the ALSA sequencer or JACK.
#include "midi/SystemMidi.h"

#include "midi/rtmidi/RtMidiSystem.h"

std::unique_ptr<MidiSystem> OpenMidiSystem(const std::string& clientName) {
    return OpenRtMidiSystem(clientName);
}

MidiBackendTraits SystemMidiTraits(const std::string& clientName) {
    return {.connectedPorts = true,
            .numberedPortNames = true,
            .virtualOutput = clientName + ':' + RtMidiSystem::VirtualPortName};
}
