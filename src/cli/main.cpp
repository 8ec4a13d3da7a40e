// dodoraz: the configuration utility without a window, for scripts and headless instruments. On
// Linux its completions reach the commands through the
// toolkit's event queue.
#include "cli/CliCommands.h"
#include "config/ScanTiming.h"
#include "midi/SystemMidi.h"
#include "window/qt/PostToThread.h"
#include "window/qt/RegionalSettings.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>

// The MIDI client's name in the service's patchbays.
constexpr const char* ClientName = "dodoraz-cli";

int main(int argc, char* argv[]) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QCoreApplication app(argc, argv);
    RefreshDecimalSymbol();
    const MidiBackendTraits midi = SystemMidiTraits(ClientName);
    const CliHost host{
        .midiSystem = [] { return OpenMidiSystem(ClientName); },
        .post = PostToThread(QCoreApplication::instance()),
        .runPosted =
            [](std::chrono::milliseconds limit) {
                QCoreApplication::processEvents(QEventLoop::AllEvents,
                                                static_cast<int>(limit.count()));
            },
        .decimalSymbol = DecimalSymbol(),
        .connectedPorts = midi.connectedPorts,
        .numberedPortNames = midi.numberedPortNames,
        .virtualOutput = midi.virtualOutput,
        .userCopyFolder = "~/.config/zavezudoz",
        .out = [](std::string_view text) { std::cout.write(text.data(), std::ssize(text)); },
        // Through stdio, not std::cerr: the MIDI layer takes std::cerr for itself while it
        // connects (the MIDI library's only way of telling that no JACK server answered), and a
        // connection may still be under way when the command gives up on the service.
        .err = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); },
    };
    return RunCli(std::vector<std::string>(argv + 1, argv + argc), host);
}
