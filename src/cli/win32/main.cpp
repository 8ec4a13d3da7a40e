// dodoraz.exe: the configuration utility without a window, for scripts and headless instruments.
// On Windows the MIDI service's completions reach the commands through a queue of
// the main thread's own; arguments come in UTF-16 and leave as UTF-8.
#include "cli/CliCommands.h"
#include "cli/PostedTasks.h"
#include "cli/win32/StandardStream.h"
#include "midi/SystemMidi.h"
#include "platform/win32/UserDecimalSymbol.h"
#include "platform/win32/WideText.h"

// The MIDI client's name, where the service shows one.
constexpr const char* ClientName = "dodoraz-cli";

int wmain(int argc, wchar_t* argv[]) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8(argv[i]));
    PostedTasks tasks;
    const StandardStream out(StandardStream::Which::Output);
    const StandardStream err(StandardStream::Which::Error);
    const MidiBackendTraits midi = SystemMidiTraits(ClientName);
    const CliHost host{
        .midiSystem = [] { return OpenMidiSystem(ClientName); },
        .post = tasks.poster(),
        .runPosted = [&tasks](std::chrono::milliseconds limit) { tasks.runFor(limit); },
        .decimalSymbol = UserDecimalSymbol(),
        .connectedPorts = midi.connectedPorts,
        .numberedPortNames = midi.numberedPortNames,
        .virtualOutput = midi.virtualOutput,
        .userCopyFolder = "%APPDATA%\\zavezudoz",
        .out = [&out](std::string_view text) { out.write(text); },
        .err = [&err](std::string_view text) { err.write(text); },
    };
    return RunCli(args, host);
}
