#include "cli/CliCommands.h"

#include "Version.h"
#include "cli/CliFiles.h"
#include "cli/CliRequest.h"
#include "cli/FileError.h"
#include "cli/PortEntries.h"
#include "cli/TrackedMidiSystem.h"
#include "config/ConfigMessage.h"
#include "config/ScanTiming.h"
#include "midi/EmidioutputError.h"
#include "midi/MidiOutput.h"
#include "midi/PortOperations.h"
#include "platform/PathText.h"
#include "platform/ReadableFile.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsLocation.h"

#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Exit status, as the help text and the README give them.
enum Exit { Done = 0, MidiFailure = 1, WrongUsage = 2, NoSuchPort = 3, FileNotWritten = 4 };

// A point in time after which a wait gives up.
class Deadline {
public:
    explicit Deadline(Clock::duration after)
        : end_(Clock::now() + after) {}
    bool hasExpired() const { return Clock::now() >= end_; }

private:
    Clock::time_point end_;
};

// The file the values come from: the one given, else the one the window reads. Either must be a
// regular file that can be read; a missing default file means the defaults.
SettingsLocation locationFor(const CliRequest& request) {
    const SettingsLocation location =
        request.settings ? SettingsLocation(*request.settings) : LocateSettings();
    CheckSettingsFile(location.read, request.settings.has_value());
    return location;
}

// What the window would take from the file, with the command line's values in their place.
TDeviceSettings settingsFrom(const SettingsLocation& location, const CliRequest& request) {
    return ApplyOverrides(ControlValues(ReadSettings(location)), request);
}

TDeviceSettings settingsFor(const CliRequest& request) {
    return settingsFrom(locationFor(request), request);
}

// Two upper-case hexadecimal digits a byte, spaced; by hand, since a formatted print would bring
// the C library's whole number formatting into the Windows program.
std::string hex(const ConfigMessage& message) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : message) {
        if (!text.empty())
            text += ' ';
        text += Digits[byte >> 4];
        text += Digits[byte & 0xF];
    }
    return text;
}

// One run of a command, with what the program around it gives.
class Commands {
public:
    explicit Commands(const CliHost& host)
        : host_(host) {}

    int run(const CliRequest& request) {
        switch (request.command) {
        case CliRequest::Command::Help:
            host_.out(HelpText(request.helpTopic, {host_.connectedPorts, host_.numberedPortNames,
                                                   host_.userCopyFolder}));
            return Done;
        case CliRequest::Command::Version:
            host_.out("dodoraz " DODORAZ_VERSION "\n"
                      "Copyright 2026 The dodoraz developers; MIT License.\n");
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
        return MidiFailure;
    }

private:
    // The port list as the window numbers it, read afresh.
    PortEntries listPorts(MidiSystem& system) const {
        TMidiOutput output(system, host_.post);
        PortEntries entries;
        ListPorts(output, entries);
        return entries;
    }

    int ports() const {
        const std::unique_ptr<MidiSystem> system = host_.midiSystem();
        host_.out(listPorts(*system).table());
        return Done;
    }

    int show(const CliRequest& request) const {
        const FilePath file = locationFor(request).read;
        const TDeviceSettings settings = settingsFrom(file, request);
        host_.out(hex(BuildConfigMessage(settings)) + '\n' + ScanTimingText(settings.Scanrate) +
                  '\n' + "settings file: " + PathText(file) +
                  (CheckReadableFile(file).state != ReadableCheck::State::Missing
                       ? ""
                       : " (not there: defaults)") +
                  '\n');
        return Done;
    }

    int exportSyx(const CliRequest& request) const {
        const ConfigMessage message = BuildConfigMessage(settingsFor(request));
        // Neither the file read now nor the window's own files, whichever path names them.
        const SettingsLocation window = LocateSettings();
        std::vector<FilePath> settingsFiles{window.read, window.write};
        if (request.settings)
            settingsFiles.push_back(*request.settings);
        WriteExport(request.exportFile, settingsFiles, SettingsFolders(),
                    std::string(message.begin(), message.end()));
        return Done;
    }

    // True once a port of another program is connected to the open port; false at the deadline.
    static bool connectedBefore(TrackedMidiSystem& system, const Deadline& deadline) {
        for (;;) {
            int count = 0;
            const MidiStatus status = system.connectionCount(system.openHandle(), count);
            if (!status.isOk())
                throw EmidioutputError(status.text().value_or("the MIDI service failed"));
            if (count > 0)
                return true;
            if (deadline.hasExpired())
                return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    // The open port's way to its receiver: entry 0, our own virtual output, reaches only the
    // ports connected to it (waited for until `deadline` when the request waits); a device port
    // is connected as it opens, but the service may put the connection into effect some cycles
    // later (JACK, on a busy machine), and bytes sent before that are lost.
    void awaitConnection(TrackedMidiSystem& system, const TMidiOutput& output, int entry,
                         const std::optional<int>& waitSeconds, const Deadline& deadline) const {
        if (entry == 0) {
            if (connectedBefore(system, waitSeconds ? deadline : Deadline(0s)))
                return;
            if (!waitSeconds)
                throw PortNotFound("nothing is connected to entry 0, dodoraz's own virtual "
                                   "output; choose the device's port with --port or "
                                   "--port-name, or connect the virtual output and give "
                                   "--wait-for-port SECONDS");
            const int seconds = *waitSeconds;
            const std::string port = host_.virtualOutput.empty() ? std::string("the virtual output")
                                                                 : '"' + host_.virtualOutput + '"';
            throw PortNotFound("nothing was connected to entry 0, dodoraz's own virtual output, "
                               "within " +
                               std::to_string(seconds) + (seconds == 1 ? " second" : " seconds") +
                               " (--wait-for-port " + std::to_string(seconds) +
                               "); while dodoraz waits, connect " + port +
                               " to the device's MIDI input in a patchbay, or choose the "
                               "device's port with --port or --port-name");
        }
        if (!connectedBefore(system, Deadline(5s)))
            throw EmidioutputError("the MIDI service did not connect to " + output.ProductName() +
                                   " within 5 seconds");
    }

    int send(const CliRequest& request) const {
        const TDeviceSettings settings = settingsFor(request);
        const std::unique_ptr<MidiSystem> service = host_.midiSystem();
        TrackedMidiSystem system(*service);

        // The service and the port: by name, by index, or the window's stored entry; both waited
        // for when asked (a boot script may start before the MIDI service does).
        const bool waiting = request.waitSeconds.has_value();
        const Deadline deadline(std::chrono::seconds(request.waitSeconds.value_or(0)));
        int entry = -1;
        for (bool waited = false;; waited = true) {
            try {
                const PortEntries entries = listPorts(system);
                entry = request.portName ? entries.find(*request.portName)
                                         : entries.check(settings.PortIndex);
                // A port that has just appeared may belong to a program or device still starting.
                if (waited)
                    std::this_thread::sleep_for(500ms);
                break;
            } catch (const PortNotFound&) {
                if (deadline.hasExpired())
                    throw;
            } catch (const EmidioutputError&) {
                if (!waiting || deadline.hasExpired())
                    throw; // no MIDI service
            }
            std::this_thread::sleep_for(250ms);
        }

        TMidiOutput output(system, host_.post);
        SwitchPort(output, entry);
        if (!output.IsOpen())
            throw EmidioutputError("the MIDI port " + output.ProductName() + " cannot be opened");
        // Where ports reach their receivers through connections, wait for the one that counts.
        if (host_.connectedPorts)
            awaitConnection(system, output, entry, request.waitSeconds, deadline);
        const ConfigMessage message = BuildConfigMessage(settings);
        output.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
        // Done once the service has taken the bytes and the buffer is back.
        const Deadline taken(5s);
        while (output.PendingBuffers() != 0 && !taken.hasExpired())
            host_.runPosted(20ms);
        if (output.PendingBuffers() != 0)
            throw EmidioutputError("the MIDI service did not take the message");
        ClosePort(output);
        return Done;
    }

    const CliHost& host_;
};

} // namespace

int RunCli(const std::vector<std::string>& args, const CliHost& host) {
    SetDecimalSymbol(host.decimalSymbol);
    // One line on stderr, through the host's stream: on Linux stdio, not std::cerr, which the
    // MIDI layer takes for itself while it connects.
    const auto complain = [&](const char* text) {
        host.err(std::string("dodoraz: ") + text + '\n');
    };
    try {
        return Commands(host).run(ParseCli(args));
    } catch (const UsageError& e) {
        complain(e.what());
        return WrongUsage;
    } catch (const PortNotFound& e) {
        complain(e.what());
        return NoSuchPort;
    } catch (const FileError& e) {
        complain(e.what());
        return FileNotWritten;
    } catch (const std::exception& e) {
        complain(e.what());
        return MidiFailure;
    }
}
