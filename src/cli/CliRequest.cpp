/*
 * Turns the program's arguments into a CliRequest, lays that request over stored settings and
 * writes the help texts. ParseCli settles help and version first, then reads a command's options,
 * passing numeric values through one digits-and-range check, and raises UsageError at the first
 * thing it cannot accept. The table DeviceFields drives the value options in parsing, in the help
 * and in ApplyOverrides alike, and its index ties a value in the request to its setting. HelpText
 * joins fixed text with lines generated from that table and phrases that depend on the MIDI
 * service.
 */
#include "cli/CliRequest.h"

#include "platform/PathText.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace {

// Both ends belong to the range: --wait-for-port takes 86400 and refuses 86401.
struct Range {
    int low;
    int high;
};

// The value options beside the table's, their ranges and the request field each fills.
struct OwnOption {
    const char* name;
    Range range;
    std::optional<int> CliRequest::*field;
};

constexpr OwnOption OwnOptions[] = {
    {"--port", {0, 1'000'000}, &CliRequest::port},
    {"--wait-for-port", {0, 86'400}, &CliRequest::waitSeconds},
};

// The numbers a value's option takes: its values 0..count-1 as the option counts them.
Range optionRange(const DeviceField& field) {
    // With the channel's first number 1 and its 16 values, the upper end is 1 + 16 - 1 = 16.
    return {field.optionFirst, field.optionFirst + field.count - 1};
}

bool isValueOption(const std::string& option) {
    // An entry of the table may have no option; its null pointer has to be ruled out before the
    // comparison, which would read through it.
    return std::any_of(DeviceFields.begin(), DeviceFields.end(),
                       [&](const DeviceField& f) { return f.option && option == f.option; }) ||
           std::any_of(std::begin(OwnOptions), std::end(OwnOptions),
                       [&](const OwnOption& o) { return option == o.name; });
}

// The table's options with their ranges, each described at column 23; options without a text of
// their own share the line of the next one.
std::string valueOptionsHelp() {
    constexpr std::size_t column = 22;
    const std::string indent(column, ' ');
    std::string text;
    std::string head;
    // An option without help text stays in head until a later one supplies it, so the last option
    // of the table needs a text: a head still waiting after the loop is not added.
    for (const DeviceField& field : DeviceFields) {
        if (!field.option)
            continue;
        const Range range = optionRange(field);
        head += (head.empty() ? "  " : ", ") + std::string(field.option) + ' ' +
                std::to_string(range.low) + '-' + std::to_string(range.high);
        if (!field.optionHelp)
            continue;
        text += head;
        // At least two spaces part an option from its text: the head "  --channel 1-16" has 16
        // characters and gets 6 more, while one of over 20 puts its text on the next line.
        text += head.size() + 2 <= column ? std::string(column - head.size(), ' ') : '\n' + indent;
        for (const char* c = field.optionHelp; *c; ++c)
            text += *c == '\n' ? '\n' + indent : std::string(1, *c);
        text += '\n';
        head.clear();
    }
    return text;
}

// Plain decimal digits only: no sign (not even "-0" or "+5"), no spaces, no other base.
int number(const std::string& option, const std::string& text, Range range) {
    int value = 0;
    const char* end = text.data() + text.size();
    // from_chars alone would accept "-0" as 0, hence the separate test of each character. Digits
    // that pass can still be too many for an int; from_chars then sets ec, which ends in the same
    // message as a number out of range. Leading zeros are accepted: "007" is 7.
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                     [](char c) { return c >= '0' && c <= '9'; });
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (!digits || ec != std::errc() || ptr != end || value < range.low || value > range.high)
        throw UsageError(option + " takes a whole number from " + std::to_string(range.low) +
                         " to " + std::to_string(range.high) + ", not \"" + text + "\"");
    return value;
}

// A path from the command line's UTF-8 text, whole on every system (never through a narrow code
// page).
FilePath pathOf(const std::string& text) {
    return PathFromText(text);
}

// Serves both as the list of commands and as the list of help topics, so a name added here also
// needs a branch in HelpText, which would otherwise return an empty text.
const std::map<std::string, CliRequest::Command> Commands{
    {"ports", CliRequest::Command::Ports},
    {"show", CliRequest::Command::Show},
    {"send", CliRequest::Command::Send},
    {"export", CliRequest::Command::Export},
};

} // namespace

CliRequest ParseCli(const std::vector<std::string>& args) {
    CliRequest request;
    // What follows --version, --help or "help COMMAND" would be ignored: refused instead.
    const auto nothingAfter = [&](std::size_t taken) {
        if (args.size() > taken)
            throw UsageError(
                args[0] + " takes no " +
                (args[taken].starts_with("-") ? args[taken] : "argument \"" + args[taken] + "\""));
    };
    if (!args.empty() && args[0] == "--version") {
        nothingAfter(1);
        request.command = CliRequest::Command::Version;
        return request;
    }
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        // Only the word help takes a topic: "help send" yields "send", whereas in "--help send"
        // the topic stays empty and send is refused below as a surplus argument. An option after
        // help is refused the same way.
        request.helpTopic =
            args.size() > 1 && args[0] == "help" && !args[1].starts_with("-") ? args[1] : "";
        if (!request.helpTopic.empty() && !Commands.count(request.helpTopic))
            throw UsageError("there is no command \"" + request.helpTopic + "\"");
        nothingAfter(request.helpTopic.empty() ? 1 : 2);
        return request;
    }
    const auto command = Commands.find(args[0]);
    if (command == Commands.end())
        throw UsageError("there is no command \"" + args[0] + "\" (try dodoraz --help)");
    request.command = command->second;

    std::vector<std::string> positional;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> inlineValue;
        // Only the first = divides, and only after --: "--port-name=a=b" names the port "a=b", and
        // a file called a=b.syx stays whole.
        if (const auto eq = option.find('='); option.starts_with("--") && eq != std::string::npos) {
            inlineValue = option.substr(eq + 1);
            option.resize(eq);
        }
        // Moves i past a value that stands as its own argument, so it must run at most once for
        // each option. The next argument is taken whatever it looks like: "--port -1" reaches
        // number(), which refuses the sign.
        const auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                throw UsageError(option + " needs a value");
            return args[++i];
        };
        // Help wins at once: what follows it is not read, though what stood before it has already
        // been checked.
        if (option == "--help" || option == "-h") {
            request.helpTopic = args[0];
            request.command = CliRequest::Command::Help;
            return request;
        }
        // ports lists what the service has: no settings, no port, nothing to wait for.
        const bool valueOption =
            option == "--settings" || option == "--port-name" || isValueOption(option);
        // Comes before any call of value(), so that "ports --port" is told that ports takes no
        // options rather than that a value is missing.
        if (valueOption && request.command == CliRequest::Command::Ports)
            throw UsageError("ports takes no " + option + " (it takes no options)");
        if (option == "--settings") {
            request.settings = pathOf(value());
            continue;
        }
        if (option == "--port-name") {
            request.portName = value();
            continue;
        }
        bool known = false;
        // The value is stored under the table's index, still as the user counts it. An option
        // given twice keeps its last value. Option names must differ across the table, since a
        // second match would call value() again and swallow another argument.
        for (std::size_t n = 0; n < DeviceFields.size(); ++n) {
            const DeviceField& field = DeviceFields[n];
            if (field.option && option == field.option) {
                request.values[n] = number(option, value(), optionRange(field));
                known = true;
            }
        }
        for (const OwnOption& o : OwnOptions) {
            if (option == o.name) {
                request.*o.field = number(option, value(), o.range);
                known = true;
            }
        }
        if (known)
            continue;
        if (option.starts_with("-"))
            throw UsageError("unknown option " + option + " (try dodoraz " + args[0] + " --help)");
        positional.push_back(option);
    }

    // These checks wait until all options are read, so the order in which they were given does not
    // matter.
    if (request.port && request.portName)
        throw UsageError("give --port or --port-name, not both");
    const bool takesPort = request.command == CliRequest::Command::Send;
    if (!takesPort && (request.port || request.portName || request.waitSeconds))
        throw UsageError("only send takes --port, --port-name and --wait-for-port");
    if (request.command == CliRequest::Command::Export) {
        if (positional.size() != 1)
            throw UsageError("export takes one file name, for example: dodoraz export device.syx");
        request.exportFile = pathOf(positional[0]);
    } else if (!positional.empty()) {
        throw UsageError("unexpected argument \"" + positional[0] + "\"");
    }
    return request;
}

// Works on its own copy of the settings; a value that was not given leaves the stored one as it
// is. portName is not applied, as a name must first be looked up in a port list.
TDeviceSettings ApplyOverrides(TDeviceSettings s, const CliRequest& r) {
    for (std::size_t n = 0; n < DeviceFields.size(); ++n) {
        // Undoes the counting of the option: "--channel 10" is stored as 10 - 1 = 9.
        if (r.values[n])
            s.*DeviceFields[n].member = *r.values[n] - DeviceFields[n].optionFirst;
    }
    if (r.port)
        s.PortIndex = *r.port;
    return s;
}

namespace {

// What the help tells differently for each service: what entry 0 of the port list is, what a
// port's name may leave out, and the exit status of a port that the service does not reach.
struct SystemTexts {
    // The one text built at run time, and so the one that owns its characters; the others point to
    // string literals, which outlive the struct.
    std::string userCopy;
    const char* noSuchPort;
    const char* entryZero;
    const char* portName;
    const char* entryZeroForSend;
};

SystemTexts systemTexts(const HelpSystem& system) {
    // The order must follow the fields: four of them are plain text pointers, and two swapped
    // phrases would still compile. These phrases suit a service with neither trait; the tests
    // below replace some of them, independently of each other.
    SystemTexts texts{
        "or the user's copy in " + system.userCopyFolder +
            " when that folder is not the user's), or:\n",
        " or a name that fits several, 4\nfile not written.\n",
        "Entry 0 is the MIDI mapper, the system's default MIDI output.\n",
        "  --port-name TEXT    a port's exact name, or a unique part of one (any case)\n",
        "Entry 0 is the MIDI mapper, the system's default MIDI output.\n"};
    if (system.connectedPorts) {
        texts.noSuchPort =
            ", a name that fits several or nothing\nconnected to the virtual output, 4 "
            "file not written.\n";
        texts.entryZero =
            "Entry 0 is dodoraz's own virtual output, which a patchbay connects to the device.\n";
        texts.entryZeroForSend =
            "Entry 0, dodoraz's own virtual output, is refused while nothing is connected to\n"
            "it; with --wait-for-port, dodoraz waits for a connection instead.\n";
    }
    if (system.numberedPortNames)
        texts.portName =
            "  --port-name TEXT    a port's exact name (the ALSA sequencer's trailing numbers\n"
            "                      may be left out), or a unique part of one (any case)\n";
    return texts;
}

} // namespace

std::string HelpText(const std::string& topic, const HelpSystem& system) {
    const SystemTexts System = systemTexts(system);
    // Shared by show, send and export; the help of ports leaves it out because ParseCli refuses
    // these options there.
    const std::string values =
        std::string("Values come from the settings file the window uses (zavezudoz.INI beside "
                    "this program,\n") +
        System.userCopy + "  --settings FILE     another settings file (never written)\n" +
        valueOptionsHelp() + "Numbers are plain decimal digits: no sign, so neither -0 nor +5.\n";
    if (topic.empty())
        return std::string(
                   "dodoraz - sends the zerlan device its configuration, without a window.\n\n"
                   "Usage: dodoraz COMMAND [OPTIONS]\n\n"
                   "Commands:\n"
                   "  ports               list the MIDI output ports, numbered as in the window\n"
                   "  show                print the configuration message and the scan timing\n"
                   "  send                send the configuration message to a port\n"
                   "  export FILE.syx     write the configuration message as a .syx file\n\n"
                   "dodoraz COMMAND --help tells more, dodoraz --version the version. Numbers "
                   "are\n"
                   "plain decimal digits (no sign).\n"
                   "Exit status: 0 done, 1 MIDI failure, 2 wrong command line, unreadable "
                   "settings\nfile or an export onto it, 3 no such port") +
               System.noSuchPort +
               "\nExamples:\n  dodoraz ports\n  dodoraz send --port-name zerlan --wait-for-port "
               "30\n"
               "  dodoraz export device.syx\n";
    if (topic == "ports")
        return std::string("Usage: dodoraz ports\n\n"
                           "Lists the MIDI output ports as the window numbers them: index, a tab, "
                           "the name.\n") +
               System.entryZero + "\nExample:\n  dodoraz ports\n";
    if (topic == "show")
        return "Usage: dodoraz show [OPTIONS]\n\n"
               "Prints the 17-byte configuration message in hexadecimal and the scan timing.\n\n" +
               values +
               "\nExamples:\n  dodoraz show\n  dodoraz show --scanrate 11103 --channel 10\n";
    if (topic == "send")
        return "Usage: dodoraz send [OPTIONS]\n\n"
               "Sends the configuration message and returns once the MIDI service has taken "
               "it.\n\n" +
               values +
               "\nThe port is the one stored by the window (MIDIOutIDX), or:\n"
               "  --port INDEX        an entry of `dodoraz ports`\n" +
               System.portName +
               "  --wait-for-port SECONDS\n"
               "                      wait up to SECONDS for the MIDI service and the port to\n"
               "                      appear, then half a second more for it to settle (for\n"
               "                      boot scripts)\n" +
               System.entryZeroForSend +
               "\nExamples:\n  dodoraz send\n  dodoraz send --port-name \"USB MIDI\" --channel 2\n"
               "  dodoraz send --port-name zerlan --wait-for-port 30\n";
    if (topic == "export")
        return "Usage: dodoraz export FILE.syx [OPTIONS]\n\n"
               "Writes the 17 bytes of the configuration message as a standard .syx file, for\n"
               "any MIDI tool to replay.\n\n" +
               values + "\nExample:\n  dodoraz export organ.syx --mode 2\n";
    // Not reached with a topic from ParseCli, which has checked it against Commands.
    return {};
}
