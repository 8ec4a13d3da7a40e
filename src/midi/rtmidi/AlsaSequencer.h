#pragma once

#include "midi/MidiStatus.h"

#include <functional>
#include <string>

// The ALSA sequencer where RtMidi does not reach: whether it can be used at all, and what is
// connected to a port of ours.
namespace AlsaSequencer {

// Routes the library's own diagnostics away from stderr; its failures reach us as results.
void Silence();

// True when the sequencer opens for output. False at once without its device node: ALSA would
// only fail there, after reading its whole configuration (about 5 ms and half a megabyte of its
// library at every start).
bool Opens();

// How many ports are subscribed to the port of a client of this process whose port name `ours`
// accepts; fails when there is none, and without a text when the sequencer cannot be opened.
MidiStatus ConnectionCount(const std::function<bool(const std::string&)>& ours, int& count);

} // namespace AlsaSequencer
