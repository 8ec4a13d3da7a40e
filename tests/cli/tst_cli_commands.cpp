/*
 * Runs the command line through RunCli inside the test process, with a scripted MIDI service in
 * place of a real one, and checks exit status, both output streams and what the service was asked
 * to do. A Harness holds the fake service, the posted tasks and the collected output, and its run
 * method packs them into a CliHost. Many cases read one shared settings file in a scratch folder,
 * which the export test checks for changes. Collected output adds up over runs, so a case takes a
 * new Harness.
 */
#include "Version.h"
#include "cli/CliCommands.h"
#include "cli/PostedTasks.h"
#include "cli/TrackedMidiSystem.h"
#include "config/ScanTiming.h"
#include "support/FakeMidiSystem.h"
#include "support/MessageBytes.h"
#include "support/StoredSettings.h"
#include "support/UnitTest.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A folder of the test's own, removed with everything in it at the end.
struct ScratchFolder {
    ScratchFolder() {
        // The random number keeps test programs that run at the same time out of one another's
        // folder.
        std::random_device random;
        path = fs::temp_directory_path() / ("dodoraz-cli-commands-" + std::to_string(random()));
        fs::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        // With the error code, remove_all reports a failure instead of throwing, which in a
        // destructor would end the program.
        fs::remove_all(path, ec);
    }
    // A copy would delete the folder while the original still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the path is returned. Binary mode keeps line ends as given.
        std::ofstream(path / name, std::ios::binary) << bytes;
        return path / name;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path path;
};

// Must stand above stored: within one source file these globals are set up in order of
// declaration, and stored writes into this folder.
const ScratchFolder scratch;
const fs::path stored = scratch.write("stored.ini", StoredSettingsText);

// The commands over a scripted MIDI service whose completions come from a thread of its own,
// through the posted tasks of a program without a toolkit.
struct Harness {
    FakeMidiSystem service;
    PostedTasks tasks;
    std::string out, err;
    bool completes = true;      // the service reports sent buffers as done
    bool connectedPorts = true; // ports reach their receivers through connections
    std::string decimalSymbol = ".";

    // Entry 0 of the port list is the default output, so entry 1 is device 0, Synth A, and entry 2
    // is device 1, zerlan 1. A send to the default output is logged with device -1.
    Harness() { service.devices = {"Synth A", "zerlan 1"}; }

    int run(const std::vector<std::string>& args) {
        const CliHost host{
            .midiSystem = [this] { return std::make_unique<TrackedMidiSystem>(service); },
            .post = tasks.poster(),
            .runPosted =
                [this](std::chrono::milliseconds limit) {
                    // Completions are raised before the tasks run, so what they post can be
                    // handled within this same call. With completes false none are raised, and the
                    // command has to give up by itself.
                    if (completes)
                        service.completeAllFromServiceThread();
                    tasks.runFor(limit);
                },
            .decimalSymbol = decimalSymbol,
            .connectedPorts = connectedPorts,
            .virtualOutput = "fake-client:virtual output",
            .userCopyFolder = "~/.config/zavezudoz",
            .out = [this](std::string_view text) { out += text; },
            .err = [this](std::string_view text) { err += text; },
        };
        const int status = RunCli(args, host);
        // The symbol is set through a free function and so outlasts this object; without the reset
        // a comma could reach a later test.
        SetDecimalSymbol(".");
        return status;
    }
};

// Gives the form that show prints: 5 becomes 05 and 240 becomes F0, with single spaces between and
// none at either end.
std::string hexOf(const Bytes& bytes) {
    std::string text;
    for (int byte : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", byte);
        if (!text.empty())
            text += ' ';
        text += two;
    }
    return text;
}

// One line on stderr that begins with the program's name and holds `text`.
void checkComplaint(const std::string& err, const std::string& text) {
    // Complaints that list ports run over several lines, so the number of lines is not checked
    // here; the test of wrong command lines does that itself.
    CHECK(err.starts_with("dodoraz: "));
    CHECK(err.find(text) != std::string::npos);
    CHECK(err.ends_with("\n"));
}

} // namespace

// The frequency is the inverse of the time: 1,000,000 / 2560.00 is about 390.63. The symbol
// changes both numbers of the timing line and leaves the bytes alone. In the last case
// --channel=16 becomes 15, because the option counts from 1 and the settings field from 0.
TEST_CASE("show: the message, the timing in the user's decimal symbol and the file read") {
    const std::string file = "settings file: " + stored.string() + "\n";
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::string symbol;
        std::string expected;
    };
    const Case cases[] = {
        {"as stored", {}, ".", ShownForStored + file},
        {"a comma",
         {},
         ",",
         "F0 00 21 7F 12 00 02 29 20 05 03 00 14 15 16 00 F7\n2560,00 uS / 390,63 Hz\n" + file},
        {"values from the command line",
         {"--scanrate", "0", "--channel=16", "--mode", "0"},
         ".",
         hexOf(bytesOf({1, 0, 0, 5, 15, 20, 21, 22})) + "\n7001.20 uS / 142.83 Hz\n" + file},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Harness h;
        h.decimalSymbol = c.symbol;
        std::vector<std::string> args{"show", "--settings", stored.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CHECK(h.run(args) == 0);
        CHECK(h.out == c.expected);
        CHECK(h.err.empty());
        CHECK(h.service.log.empty()); // show asks no MIDI service
    }
}

TEST_CASE("ports: numbered as in the window, the default output first") {
    Harness h;
    CHECK(h.run({"ports"}) == 0);
    CHECK(h.out == "0\tDefault output\n1\tSynth A\n2\tzerlan 1\n");
    CHECK(h.err.empty());
    CHECK(h.service.openPorts.empty());
}

// Without a port option the entry comes from the settings file. An option replaces its own value
// and leaves the rest: --pot1 127 and --curve 8 keep 11103, 21 and 22 from the file. ZERLAN finds
// zerlan 1, so case does not matter and a part of the name is enough.
TEST_CASE("send: the message on the chosen port, taken by the service, the port closed after") {
    const Bytes storedBytes = bytesOf(StoredSettingsValues);
    struct Case {
        std::string name;
        std::vector<std::string> options;
        bool connectedPorts;
        bool connected; // something connected to the port (the fake's first handle)
        int device;     // the device the message went to
        Bytes bytes;
    };
    const Case cases[] = {
        {"the stored port", {}, true, true, 0, storedBytes},
        {"by index", {"--port", "2"}, true, true, 1, storedBytes},
        {"by a part of its name", {"--port-name", "ZERLAN"}, true, true, 1, storedBytes},
        {"values from the command line",
         {"--port", "1", "--pot1", "127", "--curve", "8"},
         true,
         true,
         0,
         bytesOf({1, 2, 11103, 8, 3, 127, 21, 22})},
        {"the virtual output, connected", {"--port", "0"}, true, true, -1, storedBytes},
        {"the mapper, where nothing is counted", {"--port", "0"}, false, false, -1, storedBytes},
        {"a device, where nothing is counted", {"--port", "2"}, false, false, 1, storedBytes},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Harness h;
        h.connectedPorts = c.connectedPorts;
        if (c.connected)
            h.service.connections[1] = 1;
        std::vector<std::string> args{"send", "--settings", stored.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CHECK(h.run(args) == 0);
        CHECK(h.out.empty());
        CHECK(h.err.empty());
        CHECK(h.service.sent == std::vector<std::vector<std::uint8_t>>{
                                    std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())});
        CHECK(std::count(h.service.log.begin(), h.service.log.end(),
                         "send " + std::to_string(c.device)) == 1);
        CHECK(h.service.openPorts.empty());
        // Where nothing is counted, nothing is asked.
        const bool asked =
            std::any_of(h.service.log.begin(), h.service.log.end(),
                        [](const std::string& l) { return l.starts_with("connections"); });
        // Checked in both directions: with connectedPorts the command has to ask for connections,
        // and without it the log must hold no such question.
        CHECK(asked == c.connectedPorts);
    }
}

// Status 3 means the choice of port failed: no match, several matches, or a virtual output with
// nothing connected. Status 1 means the chosen port or the service failed: it did not open, did
// not connect, refused or did not take the message.
TEST_CASE("send: each failure has its exit status and one reason, and nothing is sent") {
    struct Case {
        std::string name;
        std::vector<std::string> options;
        int status;
        std::string reason;
        // Changes the fake before the command runs. The lambdas capture nothing, so they convert
        // to a plain function pointer.
        void (*prepare)(Harness&);
    };
    // The letter N is in Synth A and zerlan 1 but not in Default output, so that case lists two
    // entries. When two ports share a full name, a longer part cannot tell them apart, and the
    // advice names --port INDEX alone.
    const Case cases[] = {
        {"no such entry",
         {"--port", "9"},
         3,
         "there is no MIDI port 9",
         [](Harness&) {
         }},
        {"no such name",
         {"--port-name", "nothing"},
         3,
         "no MIDI port matches \"nothing\"",
         [](Harness&) {
         }},
        {"a name that fits all",
         {"--port-name", "a"},
         3,
         "more than one MIDI port matches \"a\"; give --port INDEX or a longer part of the "
         "name:\n0\tDefault output\n1\tSynth A\n2\tzerlan 1\n",
         [](Harness&) {
         }},
        {"a name that fits two of three",
         {"--port-name", "N"},
         3,
         "more than one MIDI port matches \"N\"; give --port INDEX or a longer part of the "
         "name:\n1\tSynth A\n2\tzerlan 1\n",
         [](Harness&) {
         }},
        {"a full name that two ports have",
         {"--port-name", "zerlan 1"},
         3,
         "more than one MIDI port matches \"zerlan 1\"; give --port INDEX:\n2\tzerlan "
         "1\n3\tzerlan 1\n",
         [](Harness& h) {
             h.service.devices = {"Synth A", "zerlan 1", "zerlan 1"};
         }},
        {"the virtual output, unconnected",
         {"--port", "0"},
         3,
         "nothing is connected to entry 0, dodoraz's own virtual output; choose the device's "
         "port with --port or --port-name, or connect the virtual output and give "
         "--wait-for-port SECONDS\n",
         [](Harness&) {
         }},
        {"the virtual output, unconnected while waited for",
         {"--port", "0", "--wait-for-port", "1"},
         3,
         "nothing was connected to entry 0, dodoraz's own virtual output, within 1 second "
         "(--wait-for-port 1); while dodoraz waits, connect \"fake-client:virtual output\" to "
         "the device's MIDI input in a patchbay, or choose the device's port with --port or "
         "--port-name\n",
         [](Harness&) {
         }},
        {"a port that does not open",
         {"--port", "1"},
         1,
         "the MIDI port Synth A cannot be opened",
         [](Harness& h) {
             // Device 0 is entry 1 of the list, the one chosen with --port 1.
             h.service.refuseOpen = {0};
         }},
        {"a refused send",
         {"--port", "1"},
         1,
         "The service refused",
         [](Harness& h) {
             h.service.refuseSend = true;
             // The port has to count as connected, or the command would fail for want of a
             // connection and not for the refused send.
             h.service.connections[1] = 1;
         }},
        {"a device port never connected",
         {"--port", "2"},
         1,
         "the MIDI service did not connect to zerlan 1 within 5 seconds",
         [](Harness&) {
         }},
        {"a message the service never takes",
         {"--port", "2"},
         1,
         "the MIDI service did not take the message",
         [](Harness& h) {
             h.completes = false;
             h.service.connections[1] = 1;
         }},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Harness h;
        c.prepare(h);
        std::vector<std::string> args{"send", "--settings", stored.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        CHECK(h.run(args) == c.status);
        CHECK(h.out.empty());
        checkComplaint(h.err, c.reason);
        CHECK(h.service.sent.empty());
    }
}

TEST_CASE("export: the 17 bytes alone; never onto the settings file; failures named") {
    {
        Harness h;
        const fs::path syx = scratch.path / "device.syx";
        CHECK(h.run({"export", syx.string(), "--settings", stored.string(), "--channel", "2"}) ==
              0);
        // Channel 2 on the command line is 1 in the settings; the rest is as stored. The file
        // holds the raw bytes, not the hex text that show prints.
        const Bytes bytes = bytesOf({1, 2, 11103, 5, 1, 20, 21, 22});
        CHECK(scratch.read("device.syx") == std::string(bytes.begin(), bytes.end()));
        CHECK(h.out.empty());
        CHECK(h.err.empty());
    }
    struct Case {
        std::string name;
        std::string target;
        int status;
        std::string reason;
    };
    // Status 2 marks a target refused as a wrong command line, 4 a file that cannot be written.
    // The second text stops at the colon, so the cause printed after it is left open.
    const Case cases[] = {
        {"onto the settings file", stored.string(), 2, "it is the settings file"},
        {"into a folder that is not there", (scratch.path / "none" / "x.syx").string(), 4,
         "cannot write " + (scratch.path / "none" / "x.syx").string() + ": "},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Harness h;
        CHECK(h.run({"export", c.target, "--settings", stored.string()}) == c.status);
        CHECK(h.out.empty());
        checkComplaint(h.err, c.reason);
        CHECK(scratch.read("stored.ini") == StoredSettingsText);
    }
}

// Numbers are read strictly: +5 is refused although 5 would be in range. Both ways to write an
// option, --channel 5 and --mode=1, are tried on ports, which takes neither.
TEST_CASE("wrong command lines exit with 2 and name the option") {
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string reason;
    };
    const Case cases[] = {
        {"out of range", {"show", "--mode", "3"}, "--mode takes a whole number from 0 to 2"},
        {"a sign", {"show", "--pot1", "+5"}, "--pot1 takes a whole number"},
        {"unknown command", {"play"}, "there is no command \"play\""},
        {"unknown option", {"show", "--colour"}, "unknown option --colour"},
        {"missing settings file",
         {"show", "--settings", (scratch.path / "none.ini").string()},
         "the settings file " + (scratch.path / "none.ini").string() + " does not exist"},
        {"a folder as settings file",
         {"show", "--settings", scratch.path.string()},
         "the settings file " + scratch.path.string() + " is a directory"},
        // Commands that take no options refuse them, rather than leave them unused.
        {"ports with a value", {"ports", "--channel", "5"}, "ports takes no --channel"},
        {"ports with a value in one word", {"ports", "--mode=1"}, "ports takes no --mode"},
        {"ports with a settings file",
         {"ports", "--settings", stored.string()},
         "ports takes no --settings"},
        {"ports with a port", {"ports", "--port", "1"}, "ports takes no --port"},
        {"ports with a wait", {"ports", "--wait-for-port", "5"}, "ports takes no --wait-for-port"},
        {"help of a command with a value",
         {"help", "send", "--channel", "5"},
         "help takes no --channel"},
        {"help with a value", {"help", "--pot1", "5"}, "help takes no --pot1"},
        {"--help with a value", {"--help", "--curve", "1"}, "--help takes no --curve"},
        {"-h with a command after it", {"-h", "send"}, "-h takes no argument \"send\""},
        {"help with two commands", {"help", "send", "show"}, "help takes no argument \"show\""},
        {"--version with a value", {"--version", "--channel", "5"}, "--version takes no --channel"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        Harness h;
        CHECK(h.run(c.args) == 2);
        CHECK(h.out.empty());
        checkComplaint(h.err, c.reason);
        // Exactly one line: no usage text or second complaint may follow the first.
        CHECK(std::count(h.err.begin(), h.err.end(), '\n') == 1);
    }
}

TEST_CASE("help and version on standard output") {
    Harness h;
    CHECK(h.run({"--version"}) == 0);
    // DODORAZ_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    CHECK(h.out == "dodoraz " DODORAZ_VERSION
                   "\nCopyright 2026 The dodoraz developers; MIT License.\n");
    for (const char* command : {"ports", "show", "send", "export"}) {
        INFO(command);
        Harness help;
        CHECK(help.run({command, "--help"}) == 0);
        CHECK(help.out.starts_with(std::string("Usage: dodoraz ") + command));
        CHECK(help.err.empty());
    }
}
