// The browser's MIDI service: Web MIDI, whose outputs are the devices themselves and whose page
// has no default output.
#include "midi/SystemMidi.h"

#include "midi/webmidi/WebMidiSystem.h"

std::unique_ptr<MidiSystem> OpenMidiSystem(const std::string&) {
    return std::make_unique<WebMidiSystem>();
}

MidiBackendTraits SystemMidiTraits(const std::string&) {
    return {.connectedPorts = false, .numberedPortNames = false, .virtualOutput = {}};
}
