#pragma once

#include "config/DeviceFields.h"
#include "config/DeviceSettings.h"
#include "platform/FilePath.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What one run of the command line asks for.
struct CliRequest {
    enum class Command { Ports, Show, Send, Export, Help, Version };

    Command command = Command::Help;
    std::string helpTopic; // a command's name, or empty for the overview
    std::optional<FilePath> settings;
    // The values' options, by DeviceFields, as given (the MIDI channel 1..16).
    std::array<std::optional<int>, DeviceFields.size()> values;
    std::optional<int> port; // port list entry
    std::optional<std::string> portName;
    std::optional<int> waitSeconds;
    FilePath exportFile;
};

// A command line that asks for something impossible; the text names the option and its range.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments after the program's name. Raises UsageError.
CliRequest ParseCli(const std::vector<std::string>& args);

// The stored settings with the request's options in place of their values.
TDeviceSettings ApplyOverrides(TDeviceSettings settings, const CliRequest& request);

// What the help tells differently for each system and MIDI service.
struct HelpSystem {
    bool connectedPorts;        // see MidiBackendTraits
    bool numberedPortNames;     // see MidiBackendTraits
    std::string userCopyFolder; // the folder of the user's own copy of the settings
};

// The help text of a command ("" for the overview); empty when there is no such command.
std::string HelpText(const std::string& topic, const HelpSystem& system);
