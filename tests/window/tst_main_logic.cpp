#include "config/ConfigMessage.h"
#include "config/DeviceFields.h"
#include "config/ScanTiming.h"
#include "platform/NewFileLineEnd.h"
#include "settings/SettingsFile.h"
#include "support/UnitTest.h"
#include "window/ControlLists.h"
#include "window/ErrorBoxText.h"
#include "window/MainLogicTest.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

// The window's behaviour, its lists and its error text, for Linux and Windows alike; the cases
// that need the Linux program or POSIX files are in tst_main_logic_linux.cpp.

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The text with each "\n" as the line end of a file the program makes anew.
std::string newFileLines(const std::string& text) {
    std::string lines;
    for (const char c : text)
        lines += c == '\n' ? std::string(NewFileLineEnd) : std::string(1, c);
    return lines;
}

bool startsWith(const std::string& text, const std::string& start) {
    return text.rfind(start, 0) == 0;
}

} // namespace

TEST_CASE_FIXTURE(MainLogicTest, "list entries") {
    CHECK(ModeEntries() == Log{"Changeover key contacts", "Parallel key contacts",
                               "Changeover stop contacts (since 3.2018)"});
    CHECK(CurveEntries() == Log{"Curve 0 (Linear)", "Curve 1 (Logarithmic)",
                                "Curve 2 (Exponential)", "Curve 3 (S-type)", "Curve 4 (N-type)",
                                "Curve 5 (Custom1)", "Curve 6 (Custom2)", "Curve 7 (Custom3)", ""});
    Log channels;
    for (int i = 1; i <= 16; ++i)
        channels.push_back(std::to_string(i));
    CHECK(ChannelEntries() == channels);
    const Log controllers = ControllerEntries();
    REQUIRE(controllers.size() == std::size_t(128));
    const std::regex numberAlone("\\d+:");
    CHECK(std::count_if(controllers.begin(), controllers.end(), [&](const std::string& e) {
              return std::regex_match(e, numberAlone);
          }) == 61);
    const std::map<int, std::string> spot{{0, "0:Bank select"},
                                          {3, "3:"},
                                          {7, "7:Volume (coarse)"},
                                          {15, "15:Sider 2 (coarse)"},
                                          {32, "32:Bank select (fine)"},
                                          {65, "65:Portamento  on/off"},
                                          {80, "80:General purpose button 1 on/off"},
                                          {97, "97:Data entry -1"},
                                          {127, "127:Poly operation"}};
    for (const auto& [entry, text] : spot) {
        const int n = entry; // a copy: clang 14 (emscripten's) cannot capture a structured binding
        CAPTURE(n);
        CHECK(controllers[static_cast<std::size_t>(n)] == text);
    }
    for (int n = 0; n < 128; ++n) {
        CAPTURE(n);
        CHECK(startsWith(controllers[static_cast<std::size_t>(n)], std::to_string(n) + ":"));
    }
    auto w = makeWindow(false);
    CHECK(view->ports.entries == Log{"Default output", "Synth A", "Interface B", "Interface B"});
}

// Creation: the port list built and the mapper opened; the other controls keep their
// starting values.
// Each list has one entry per value the table lets its value take: the settings file, the message
// and the command line accept exactly the entries the window shows.
TEST_CASE("each value's list has as many entries as its range") {
    for (const DeviceField& field : DeviceFields) {
        if (field.control != FieldControl::List)
            continue;
        INFO(field.key);
        CHECK(Entries(field.list).size() == static_cast<std::size_t>(field.count));
    }
}

TEST_CASE_FIXTURE(MainLogicTest, "creation") {
    auto w = makeWindow(false);
    CHECK(sys.log == Log{"count", "count", "describe -1", "count", "describe 0", "count",
                         "describe 1", "count", "describe 2", "count", "describe -1", "open -1"});
    CHECK(view->ports.selected == 0);
    CHECK(view->selections.at(FixedList::ModeCBox) == -1);
    CHECK(view->slider == 0);
    CHECK(view->timingText == std::string("..."));
    CHECK(view->selections.at(FixedList::RCBox) == -1);
    CHECK(view->selections.at(FixedList::MCBox) == 0);
    CHECK(view->selections.at(FixedList::P1Box) == 0);
    CHECK(view->caption == std::string("Send Configuration!"));
    CHECK(!view->timerActive);
    CHECK(errors.empty());
}

TEST_CASE_FIXTURE(MainLogicTest, "creation with a refused device") {
    sys.refuseDescribe = {1};
    auto w = makeWindow();
    CHECK((errors.empty() ? std::string() : errors[0]) == "The service refused");
    CHECK(view->ports.entries == Log{"Default output", "Synth A"});
    // The show still reads the settings and switches to the stored entry.
    CHECK(view->ports.selected == 0);
    CHECK(sys.lastOpenDevice() == std::string("-1"));
    CHECK(view->visible);
}

TEST_CASE_FIXTURE(MainLogicTest, "first start without a settings file") {
    auto w = makeWindow();
    const TDeviceSettings defaults;
    CHECK(w->CurrentSettings() == defaults);
    CHECK(view->timingText == std::string("7000.80 uS / 142.84 Hz"));
    CHECK(selectedText(FixedList::ModeCBox, ModeEntries()) ==
          std::string("Changeover key contacts"));
    CHECK(selectedText(FixedList::P3Box, ControllerEntries()) == std::string("9:"));
    CHECK(!std::filesystem::exists(ini.path()));
    CHECK(close(*w));
    // A file made anew has the system's line ends.
    CHECK(ini.read() ==
          newFileLines("[MIDI I/O]\nMIDIOutIDX=0\n[Settings]\nScanmatrix Type=0\nScanrate=1\n"
                       "Response Curve=0\nMIDI Channel=0\nPot1 Controller=7\nPot2 Controller=8\n"
                       "Pot3 Controller=9\n"));
}

// Showing: read the file, refresh the text, one port switch.
TEST_CASE_FIXTURE(MainLogicTest, "show reads the settings, then switches once") {
    ini.write("[MIDI I/O]\nMIDIOutIDX=3\n[Settings]\nScanmatrix Type=2\nScanrate=8192\nResponse "
              "Curve=8\n"
              "MIDI Channel=15\nPot1 Controller=127\nPot2 Controller=0\nPot3 Controller=64\n");
    auto w = makeWindow(false);
    const std::size_t mark = sys.log.size();
    show(*w);
    CHECK(since(sys.log, mark) == Log{"close -1", "count", "describe 2", "open 2"});
    CHECK(w->CurrentSettings() == TDeviceSettings{3, 2, 8192, 8, 15, 127, 0, 64});
    CHECK(view->timingText == std::string("3724.40 uS / 268.50 Hz"));
    CHECK(selectedText(FixedList::RCBox, CurveEntries()) == std::string());
    CHECK(selectedText(FixedList::ModeCBox, ModeEntries()) ==
          std::string("Changeover stop contacts (since 3.2018)"));
    // A second show (after a restore) reads nothing again.
    CHECK(!w->OnShow());
    CHECK(sys.log.size() == mark + 4);
}

TEST_CASE_FIXTURE(MainLogicTest, "show with values outside the lists") {
    ini.write("[MIDI I/O]\nMIDIOutIDX=99\n[Settings]\nScanmatrix Type=3\nScanrate=99999\n"
              "MIDI Channel=16\nPot1 Controller=-1\nPot2 Controller=$FFFFFFFF\nPot3 "
              "Controller=-2147483648\n");
    auto w = makeWindow();
    CHECK(w->CurrentSettings() == TDeviceSettings{-1, -1, 16383, 0, -1, -1, -1, -1});
    CHECK(selectedText(FixedList::ModeCBox, ModeEntries()) == std::string());
    CHECK(view->timingText == std::string("448.00 uS / 2232.14 Hz"));
    // No entry selected: device -2 is asked for and refused; the error is shown, no port open.
    CHECK(errors == Log{"The specified device identifier is out of range"});
    CHECK(sys.openPorts.empty());
    CHECK(close(*w));
    const std::string written = ini.read();
    INFO(written);
    CHECK(contains(written, "MIDIOutIDX=-1\n"));
    CHECK(contains(written, "Scanrate=16383\n"));
    CHECK(contains(written, "MIDI Channel=-1\n"));
}

// Without any MIDI service the port list stays empty: the close keeps the stored port and
// writes the other values as always. A list that was built keeps what it chose.
TEST_CASE_FIXTURE(MainLogicTest, "close keeps the port of an unbuilt list") {
    struct Case {
        const char* name;
        bool service;
        std::string stored; // the [MIDI I/O] section's lines
        std::string written;
    };
    const Case cases[] = {
        {"no service", false, "MIDIOutIDX=2\n", "MIDIOutIDX=2\n"},
        {"no service, beyond any list", false, "MIDIOutIDX=99\n", "MIDIOutIDX=99\n"},
        {"no service, none stored", false, "", "MIDIOutIDX=0\n"},
        {"service", true, "MIDIOutIDX=2\n", "MIDIOutIDX=2\n"},
        {"service, beyond its list", true, "MIDIOutIDX=99\n", "MIDIOutIDX=-1\n"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        reset();
        ini.write("[MIDI I/O]\n" + c.stored + "[Settings]\nScanrate=5\n");
        if (!c.service)
            sys.refuseDescribe = {-1};
        auto w = makeWindow();
        CHECK(view->ports.EntryCount() == (c.service ? 4 : 0));
        errors.clear();
        moveSlider(*w, 300);
        view->selections[FixedList::MCBox] = 9;
        CHECK(close(*w));
        CHECK(errors == Log{});
        CHECK(ini.read() == "[MIDI I/O]\n" + c.written +
                                "[Settings]\nScanrate=300\nScanmatrix Type=0\nResponse Curve=0\n"
                                "MIDI Channel=9\nPot1 Controller=7\nPot2 Controller=8\n"
                                "Pot3 Controller=9\n");
    }
}

TEST_CASE_FIXTURE(MainLogicTest, "show at position zero still refreshes the text") {
    ini.write("[Settings]\nScanrate=0\n");
    auto w = makeWindow();
    CHECK(view->timingText == std::string("7001.20 uS / 142.83 Hz"));
}

// The view tells of every notification of the slider; only a real move changes the text.
TEST_CASE_FIXTURE(MainLogicTest, "slider change only on a real change") {
    auto w = makeWindow();
    view->timingText = "marker";
    moveSlider(*w, view->slider);
    CHECK(view->timingText == std::string("marker"));
    moveSlider(*w, 16383);
    CHECK(view->timingText == std::string("448.00 uS / 2232.14 Hz"));
}

// The opened port list is as wide as its widest entry's text plus 25 pixels.
TEST_CASE_FIXTURE(MainLogicTest, "port list drop-down width") {
    struct Case {
        const char* name;
        Log devices;
        int width; // pixels, 6 for each character of the widest entry
    };
    const Case cases[] = {
        {"default output widest", {"Short"}, 6 * 14 + 25},
        {"a device widest", {"A", "A much longer port name"}, 6 * 23 + 25},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        reset();
        sys.devices = c.devices;
        auto w = makeWindow();
        CHECK(view->droppedWidth == 0);
        w->OnPortListDropDown();
        CHECK(view->droppedWidth == c.width);
        CHECK(errors.empty());
    }
}

// The send: message, pause, beep, caption, timer, in that order; any button sends.
TEST_CASE_FIXTURE(MainLogicTest, "send action") {
    struct Case {
        const char* name;
        MouseButton button;
    };
    const Case cases[] = {
        {"left", MouseButton::Left},
        {"right", MouseButton::Right},
        {"middle", MouseButton::Middle},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        reset();
        auto w = makeWindow();
        view->selections[FixedList::RCBox] = 3;
        view->selections[FixedList::P2Box] = 100;
        const std::size_t mark = sys.log.size();
        press(*w, c.button);
        CHECK(since(sys.log, mark) == Log{"send -1", "sleep 200", "beep"});
        CHECK(view->caption == std::string("Done!"));
        CHECK(view->timerActive);
        sys.completeAllFromServiceThread();
        const ConfigMessage expected =
            BuildConfigMessage(TDeviceSettings{0, 0, 1, 3, 0, 7, 100, 9});
        REQUIRE(sys.sent.size() == std::size_t(1));
        CHECK(std::equal(expected.begin(), expected.end(), sys.sent[0].begin(), sys.sent[0].end()));
        // The buffer goes once the window's thread runs what the service's thread posted.
        windowThread.drain();
        CHECK(w->MidiOutput.PendingBuffers() == std::size_t(0));
    }
}

// A second press while "Done!" shows sends again but leaves the running timer alone; the
// first tick ends the feedback.
TEST_CASE_FIXTURE(MainLogicTest, "feedback states") {
    auto w = makeWindow();
    press(*w);
    CHECK(view->timerStarts == 1);
    const std::size_t mark = sys.log.size();
    press(*w);
    CHECK(since(sys.log, mark) == Log{"send -1", "sleep 200", "beep"});
    CHECK(view->timerStarts == 1);
    CHECK(view->caption == std::string("Done!"));
    w->OnTimer1();
    CHECK(view->caption == std::string("Send Configuration!"));
    CHECK(!view->timerActive);
}

// The MIDI service went away under the open port and came back, perhaps with other ports:
// one press reopens the chosen port by its name (or says it is gone) before sending.
TEST_CASE_FIXTURE(MainLogicTest, "send after the service came back") {
    const Log same{"Synth A", "Interface B", "Interface B"};
    struct Case {
        const char* name;
        int chosen;
        Log devicesAfter;
        int selectedAfter;
        std::string sentTo; // device number, or "" for nothing sent
        std::string error;
    };
    const Case cases[] = {
        {"same ports", 3, same, 3, "2", ""},
        {"ports moved", 1, {"New C", "Synth A"}, 2, "1", ""},
        {"twin names keep their place",
         3,
         {"Interface B", "Interface B", "Interface B"},
         3,
         "2",
         ""},
        {"port gone",
         1,
         {"Interface B"},
         -1,
         "",
         "The MIDI output port \"Synth A\" is no longer there"},
        {"service still away", 1, same, 1, "", "The service refused"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        reset();
        ini.write("[MIDI I/O]\nMIDIOutIDX=" + std::to_string(c.chosen) + "\n");
        auto w = makeWindow();
        CHECK(view->ports.selected == c.chosen);
        sys.loseService();
        sys.devices = c.devicesAfter;
        if (c.error == "The service refused")
            sys.refuseDescribe = {-1};
        const std::size_t mark = sys.log.size();
        press(*w);
        const Log log = since(sys.log, mark);
        const auto sent = std::find_if(log.begin(), log.end(),
                                       [](const std::string& e) { return startsWith(e, "send"); });
        CHECK((sent == log.end() ? std::string() : sent->substr(5)) == c.sentTo);
        CHECK(errors == (c.error.empty() ? Log{} : Log{c.error}));
        CHECK(view->ports.selected == c.selectedAfter);
        if (c.error.empty()) {
            Log expected{"Default output"};
            expected.insert(expected.end(), c.devicesAfter.begin(), c.devicesAfter.end());
            CHECK(view->ports.entries == expected);
        }
    }
}

// The chosen device is unplugged while the window is open: the next press shows the box that
// names it and sends nothing, also while it stays away; once it is back, perhaps under other
// sequencer numbers, the next press finds it by name and sends to it, with no other step.
TEST_CASE_FIXTURE(MainLogicTest, "send after the device came back") {
    struct Case {
        const char* name;
        std::string backAs;
        int entryAfter;
    };
    const Case cases[] = {
        {"same name", "Interface C 24:0", 4},
        {"other sequencer numbers", "Interface C 28:0", 4},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        reset();
        sys.devices = {"Synth A 20:0", "Other 21:0", "Interface C 24:0"};
        ini.write("[MIDI I/O]\nMIDIOutIDX=3\n");
        auto w = makeWindow();
        CHECK(sys.lastOpenDevice() == std::string("2"));

        sys.unplug("Interface C 24:0");
        const std::string gone = "The MIDI output port \"Interface C 24:0\" is no longer there";
        for (int attempt = 0; attempt < 2; ++attempt) {
            CAPTURE(attempt);
            press(*w);
            CHECK(sys.inFlightCount() == std::size_t(0));
            CHECK(errors == Log{gone});
            CHECK(view->caption == std::string("Send Configuration!"));
            errors.clear();
        }

        // Another device came meanwhile, where the stored entry's number now points.
        sys.devices.push_back("New D 22:0");
        sys.devices.push_back(c.backAs);
        const std::size_t mark = sys.log.size();
        press(*w);
        CHECK(errors.empty());
        CHECK(sys.inFlightCount() == std::size_t(1));
        const Log afterPress = since(sys.log, mark);
        REQUIRE(!afterPress.empty());
        CHECK(afterPress.back() == std::string("beep"));
        CHECK(sys.lastOpenDevice() == std::string("3"));
        REQUIRE(view->ports.selected == c.entryAfter);
        CHECK(view->ports.EntryText(view->ports.selected) == c.backAs);

        // A pick in the meantime replaces the wish: the port that went away is not sought again.
        sys.unplug(c.backAs);
        press(*w);
        errors.clear();
        view->ports.SelectEntry(1);
        w->MIDIOutComboChange();
        CHECK(errors.empty());
        CHECK(sys.lastOpenDevice() == std::string("0"));
    }
}

// Picking the entry that is already chosen: nothing while its port is fine; after the
// service went away, the pick reopens it.
TEST_CASE_FIXTURE(MainLogicTest, "picking the same entry") {
    ini.write("[MIDI I/O]\nMIDIOutIDX=1\n");
    auto w = makeWindow();
    const auto pickChosen = [&] {
        w->OnPortListDropDown();
        w->OnPortListPick(view->ports.selected); // the same entry: no change event
    };
    std::size_t mark = sys.log.size();
    pickChosen();
    CHECK(since(sys.log, mark) == Log{});
    sys.loseService();
    mark = sys.log.size();
    pickChosen();
    const Log log = since(sys.log, mark);
    REQUIRE(!log.empty());
    CHECK(log.front() == std::string("close lost"));
    CHECK(log.back() == std::string("open 0"));
    CHECK(errors == Log{});
    CHECK(view->ports.selected == 1);
}

// No service when the window was made: the list stayed empty, and the stored choice waits
// for the first press after the service is there.
TEST_CASE_FIXTURE(MainLogicTest, "stored port taken once the service is there") {
    ini.write("[MIDI I/O]\nMIDIOutIDX=2\n");
    sys.refuseDescribe = {-1};
    auto w = makeWindow();
    CHECK(view->ports.EntryCount() == 0);
    CHECK(!errors.empty());
    errors.clear();
    sys.refuseDescribe.clear();
    press(*w);
    CHECK(errors == Log{});
    CHECK(view->ports.selected == 2);
    REQUIRE(!sys.log.empty());
    CHECK(sys.log.back() == std::string("beep"));
    CHECK(std::find(sys.log.begin(), sys.log.end(), "send 1") != sys.log.end());
}

// A send with no port open. A service that may come and go opens the chosen port again first
// and says which one does not open; one that keeps its devices (WinMM) is asked to send on no
// port and refuses with its own text.
TEST_CASE_FIXTURE(MainLogicTest, "send without a port shows the error") {
    struct Case {
        const char* name;
        bool reopens;
        std::string settings; // the file's text
        std::set<int> refuseDescribe;
        std::vector<std::string> devices;
        std::string error; // of the press
    };
    const Log twins{"Synth A", "Interface B", "Interface B"};
    const Case cases[] = {
        {"refuses to open, reopened",
         true,
         "",
         {},
         twins,
         "The MIDI output port \"Default output\" cannot be opened"},
        {"refuses to open", false, "", {}, twins, "Invalid handle"},
        {"stored port past the end",
         false,
         "[MIDI I/O]\nMIDIOutIDX=7\n",
         {},
         twins,
         "Invalid handle"},
        {"no device, not even the default output", false, "", {-1}, {}, "Invalid handle"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        reset();
        sys.reopensClosed = c.reopens;
        sys.refuseOpen = {-1, 0, 1, 2};
        sys.refuseDescribe = c.refuseDescribe;
        sys.devices = c.devices;
        ini.write(c.settings);
        auto w = makeWindow();
        CHECK(sys.openPorts.empty());
        errors.clear(); // of the start: a port that does not open is not reported
        const std::size_t mark = sys.log.size();
        press(*w);
        const Log log = since(sys.log, mark);
        if (c.reopens) {
            CHECK(std::none_of(log.begin(), log.end(),
                               [](const std::string& e) { return startsWith(e, "send"); }));
        } else {
            // Nothing asked of the service but the send, on no port.
            CHECK(log == Log{"send -99", "error Invalid handle"});
        }
        CHECK(errors == Log{c.error});
        CHECK(view->caption == std::string("Send Configuration!"));
        CHECK(!view->timerActive);
        CHECK(std::find(sys.log.begin(), sys.log.end(), "beep") == sys.log.end());
    }
}

// Where entry 0 is the program's own virtual output (a service that counts connections), a press
// with nothing connected to it shows the box that says what to do and sends nothing; once a port
// listens, the press sends. A device's port is sent to whatever the count.
TEST_CASE_FIXTURE(MainLogicTest, "entry 0 as the program's own output") {
    struct Case {
        const char* name;
        int entry;
        int connected;
        bool sent;
    };
    const Case cases[] = {
        {"nothing connected", 0, 0, false},
        {"one port connected", 0, 1, true},
        {"a device's port, nothing connected", 1, 0, true},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        reset();
        sys.countsConnections = true;
        ini.write("[MIDI I/O]\nMIDIOutIDX=" + std::to_string(c.entry) + "\n");
        auto w = makeWindow();
        REQUIRE(view->ports.selected == c.entry);
        for (const auto& [handle, device] : sys.openPorts)
            sys.connections[handle] = c.connected;
        const std::size_t mark = sys.log.size();
        press(*w);
        const Log log = since(sys.log, mark);
        CHECK(std::any_of(log.begin(), log.end(),
                          [](const std::string& e) { return startsWith(e, "send"); }) == c.sent);
        CHECK(errors == (c.sent ? Log{} : Log{TMainUnit::UnconnectedVirtualOutputText}));
        CHECK(view->caption == std::string(c.sent ? "Done!" : "Send Configuration!"));
        CHECK(view->timerActive == c.sent);
    }
}

// A cause that the creation and the first show both meet (the service refuses every port, as
// when there is none) shows one box while starting; a later press that meets it shows it again.
// Different causes each show their box.
TEST_CASE_FIXTURE(MainLogicTest, "one box per cause while starting") {
    sys.refuseDescribe = {-2, -1};
    auto w = makeWindow();
    CHECK(errors == Log{"The service refused"});
    press(*w);
    CHECK(errors == Log{"The service refused", "The service refused"});

    // A service that answers for each device number (WinMM): each refusal has its box.
    reset();
    sys.startOnce = false;
    sys.refuseDescribe = {-2, -1};
    auto each = makeWindow();
    CHECK(errors == Log{"The service refused", "The service refused"});

    reset();
    sys.refuseDescribe = {-2, -1};
    sys.refusalText = "No service";
    ini.write("[MIDI I/O]\nMIDIOutIDX=7\n");
    auto other = makeWindow(false);
    sys.refusalText = "Another cause";
    show(*other);
    CHECK(errors == Log{"No service", "Another cause"});
}

TEST_CASE_FIXTURE(MainLogicTest, "close before shown writes nothing") {
    ini.write("[Settings]\nScanrate=5\n");
    auto w = makeWindow(false);
    CHECK(close(*w));
    CHECK(ini.read() == "[Settings]\nScanrate=5\n");
}

TEST_CASE_FIXTURE(MainLogicTest, "session end writes nothing but closes the port") {
    auto w = makeWindow();
    w->EndSession();
    CHECK(close(*w));
    CHECK(!std::filesystem::exists(ini.path()));
    CHECK(!sys.openPorts.empty());
    w.reset();
    CHECK(sys.openPorts.empty());
}

// A logoff that the user cancelled leaves the program running: a later close that the user
// asks for through the window system writes the settings as always.
TEST_CASE_FIXTURE(MainLogicTest, "close after a cancelled logoff writes") {
    auto w = makeWindow();
    w->EndSession();
    moveSlider(*w, 77);
    CHECK(w->OnCloseQuery(true));
    CHECK(ReadSettings(ini.path()).Scanrate == 77);
}

TEST_CASE_FIXTURE(MainLogicTest, "destruction closes the port and shows a refusal") {
    auto w = makeWindow();
    sys.refuseClose = true;
    w.reset();
    CHECK(errors == Log{"The service refused"});
}

TEST_CASE("error box text") {
    struct Case {
        const char* name;
        std::string message, shown;
    };
    const Case cases[] = {
        {"letter", "Invalid device ID", "Invalid device ID."},
        {"full stop", "Done.", "Done."},
        {"exclamation", "Done!", "Done!"},
        {"empty", "", ""},
        {"parenthesis", "(x)", "(x)"},
        {"comma", "a,", "a,"},
        {"slash, code 47", "a/", "a/."},
        {"digit", "port 5", "port 5."},
        {"path", "Unable to write to /x/zavezudoz.INI", "Unable to write to /x/zavezudoz.INI."},
        {"beyond ASCII", "Port \xC3\xA9", "Port \xC3\xA9."}, // U+00E9 in UTF-8
    };
    for (const Case& c : cases) {
        INFO(c.name);
        CHECK(ErrorBoxText(c.message) == c.shown);
        CHECK(ApplicationTitle() == std::string("dodoraz - Configuration Utility"));
    }
}
