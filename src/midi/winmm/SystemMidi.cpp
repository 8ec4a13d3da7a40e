// Windows' MIDI service: WinMM, whose device -1 is the MIDI mapper and whose open port is the
// device itself.
#include "midi/SystemMidi.h"

#include "midi/winmm/WinMmSystem.h"

std::unique_ptr<MidiSystem> OpenMidiSystem(const std::string&) {
    return std::make_unique<WinMmSystem>();
}

MidiBackendTraits SystemMidiTraits(const std::string&) {
    return {.connectedPorts = false, .numberedPortNames = false, .virtualOutput = {}};
}
