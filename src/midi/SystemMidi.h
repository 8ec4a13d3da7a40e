#pragma once

#include "midi/MidiSystem.h"

#include <memory>
#include <string>

// This build's MIDI service: each backend folder (rtmidi/, winmm/, webmidi/) defines these two
// functions once, and the build links the one backend of its system, so that no program names a
// backend.

// What the programs' texts and the command line's checks depend on.
struct MidiBackendTraits {
    // True when ports reach their receivers through connections that the service makes and
    // counts (ALSA, JACK): entry 0 is the program's own virtual output, which reaches nothing until
    // something is connected to it, and a device port's connection may take effect after it
    // opens. False when an open port is the device itself and nothing is counted (WinMM, whose
    // entry 0 is the MIDI mapper).
    bool connectedPorts;
    // True when port names end in numbers that the service hands out anew (the ALSA sequencer's
    // client and port numbers), which a name the user gives may leave out.
    bool numberedPortNames;
    // Entry 0's port as patchbays name it, for the texts that tell what to connect to the
    // device; empty where entry 0 is no port of the program's own.
    std::string virtualOutput;
};

// A new connection to the service for the program named `clientName` (the name patchbays show,
// where the service has them); connecting starts at once.
std::unique_ptr<MidiSystem> OpenMidiSystem(const std::string& clientName);

MidiBackendTraits SystemMidiTraits(const std::string& clientName);
