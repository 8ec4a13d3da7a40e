#pragma once

#include "midi/MidiSystem.h"
#include "midi/PostToOwner.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What the commands take from the program around them, which differs between systems: the MIDI
// service, the way its completions reach the commands' thread, the user's decimal symbol and the
// two output streams.
struct CliHost {
    // A new connection to the system's MIDI service, made for each command that needs one.
    std::function<std::unique_ptr<MidiSystem>()> midiSystem;
    // Queues a task to the thread that runs the commands; called from any thread.
    PostToOwner post;
    // Runs the tasks queued through `post` on the calling thread (the commands' own), waiting up
    // to `limit` for the first when none is queued yet.
    std::function<void(std::chrono::milliseconds limit)> runPosted;
    // The decimal symbol of the user's regional settings, UTF-8, for the scan timing.
    std::string decimalSymbol;
    // The service's traits (see MidiBackendTraits in midi/SystemMidi.h).
    bool connectedPorts = true;
    bool numberedPortNames = true;
    std::string virtualOutput;
    // The folder of the user's own copy of the settings, as the help names it.
    std::string userCopyFolder;
    // Standard output and standard error, UTF-8; each call is whole lines.
    std::function<void(std::string_view)> out;
    std::function<void(std::string_view)> err;
};

// Runs the command line given by `args` (after the program's name, UTF-8) and returns its exit
// status (0 done, 1 MIDI failure, 2 wrong command line, 3 no such port, 4 file not written); every
// failure is one line on `err` that begins with "dodoraz: " (those that list the
// ports have more).
int RunCli(const std::vector<std::string>& args, const CliHost& host);
