// dodoraz: the configuration utility without a window, for scripts and headless instruments.
#include "app/RegionalSettings.h"
#include "cli/CliRequest.h"
#include "cli/PortChoice.h"
#include "config/ConfigMessage.h"
#include "config/ScanTiming.h"
#include "midi/EmidioutputError.h"
#include "midi/MidiOutput.h"
#include "midi/PortOperations.h"
#include "midi/RtMidiSystem.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

// Exit status, as the help text and the README give them.
enum Exit { Done = 0, MidiFailure = 1, WrongUsage = 2, NoSuchPort = 3, FileNotWritten = 4 };

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

TDeviceSettings settingsFor(const CliRequest& request) {
    const std::filesystem::path path = request.settings.value_or(SettingsPath());
    if (request.settings && !std::filesystem::exists(*request.settings))
        throw UsageError("the settings file " + path.string() + " does not exist");
    return ApplyOverrides(ReadSettings(path), request);
}

std::string hex(const ConfigMessage& message) {
    std::string text;
    for (std::uint8_t byte : message) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", byte);
        text += (text.empty() ? "" : " ") + std::string(two);
    }
    return text;
}

// The port list as the window numbers it, read afresh.
PortEntries listPorts(MidiSystem& system) {
    TMidiOutput output(system);
    PortEntries entries;
    ListPorts(output, entries);
    return entries;
}

int ports() {
    RtMidiSystem system("dodoraz-cli");
    std::cout << listPorts(system).table();
    return Done;
}

int show(const CliRequest& request) {
    const TDeviceSettings settings = settingsFor(request);
    std::cout << hex(BuildConfigMessage(settings)) << '\n'
              << ScanTimingText(settings.Scanrate) << '\n';
    return Done;
}

int exportSyx(const CliRequest& request) {
    const ConfigMessage message = BuildConfigMessage(settingsFor(request));
    std::ofstream out(request.exportFile, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(message.data()),
              static_cast<std::streamsize>(message.size()));
    out.close();
    if (!out)
        throw FileError("cannot write " + request.exportFile.string() + ": " +
                        std::strerror(errno));
    return Done;
}

int send(const CliRequest& request) {
    const TDeviceSettings settings = settingsFor(request);
    RtMidiSystem system("dodoraz-cli");

    // The port: by name, by index, or the window's stored entry; waited for when asked.
    const QDeadlineTimer deadline(std::chrono::seconds(request.waitSeconds.value_or(0)));
    int entry = -1;
    for (bool waited = false;; waited = true) {
        const PortEntries entries = listPorts(system);
        try {
            entry = request.portName ? entries.find(*request.portName)
                                     : entries.check(settings.PortIndex);
            // A port that has just appeared may belong to a program or device still starting.
            if (waited)
                QThread::msleep(500);
            break;
        } catch (const PortNotFound&) {
            if (deadline.hasExpired())
                throw;
        }
        QThread::msleep(250);
    }

    TMidiOutput output(system);
    SwitchPort(output, entry);
    if (!output.IsOpen())
        throw EmidioutputError("the MIDI port " + output.ProductName() + " cannot be opened");
    const ConfigMessage message = BuildConfigMessage(settings);
    output.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
    // Done once the service has taken the bytes and the buffer is back.
    const QDeadlineTimer taken(5000);
    while (output.PendingBuffers() != 0 && !taken.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (output.PendingBuffers() != 0)
        throw EmidioutputError("the MIDI service did not take the message");
    ClosePort(output);
    return Done;
}

} // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QCoreApplication app(argc, argv);
    RefreshDecimalSymbol();
    try {
        const CliRequest request = ParseCli(std::vector<std::string>(argv + 1, argv + argc));
        switch (request.command) {
        case CliRequest::Command::Help:
            std::cout << HelpText(request.helpTopic);
            return Done;
        case CliRequest::Command::Version:
            std::cout << "dodoraz " DODORAZ_VERSION "\n"
                         "Copyright 2026 The dodoraz developers; MIT License.\n";
            return Done;
        case CliRequest::Command::Ports:
            return ports();
        case CliRequest::Command::Show:
            return show(request);
        case CliRequest::Command::Send:
            return send(request);
        case CliRequest::Command::Export:
            return exportSyx(request);
        }
    } catch (const UsageError& e) {
        std::cerr << "dodoraz: " << e.what() << '\n';
        return WrongUsage;
    } catch (const PortNotFound& e) {
        std::cerr << "dodoraz: " << e.what() << '\n';
        return NoSuchPort;
    } catch (const FileError& e) {
        std::cerr << "dodoraz: " << e.what() << '\n';
        return FileNotWritten;
    } catch (const std::exception& e) {
        std::cerr << "dodoraz: " << e.what() << '\n';
        return MidiFailure;
    }
    return MidiFailure;
}
