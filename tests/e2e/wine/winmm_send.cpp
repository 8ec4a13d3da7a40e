// The port component over WinMM, as the window drives it, under wine with its ALSA driver: the
// sequencer under wine is the stand-in of tests/support/seqstub, which presents the ports of
// SEQSTUB_PORTS and writes what reaches each of them to SEQSTUB_LOG. Its ports here:
//   device 0 "Zerlan - Zerlan MIDI 1", device 1 "Synth - Čelesta Out",
//   device 2 "Zerlan - Zerlan MIDI 1" (a second device of the same name),
//   device 3 "Busy - Held Port", which refuses to be opened (SEQSTUB_REFUSE).
#include "config/ConfigMessage.h"
#include "midi/EmidioutputError.h"
#include "midi/MidiOutput.h"
#include "midi/PortOperations.h"
#include "midi/winmm/WinMmSystem.h"
#include "platform/win32/WideText.h"
#include "support/FakeMidiSystem.h"
#include "support/PostQueue.h"
#include "support/UnitTest.h"
#include "support/VectorPortList.h"
#include "support/seqstub/SequencerLog.h"

#include <windows.h>
// WinMM's declarations need the types of windows.h before them.
#include <functional>
#include <mmsystem.h>
#include <string>
#include <vector>

namespace {

// The system's text for a code, asked of the system directly.
std::string systemText(MMRESULT code) {
    wchar_t text[MAXERRORLENGTH] = {};
    REQUIRE(midiOutGetErrorTextW(code, text, MAXERRORLENGTH) == MMSYSERR_NOERROR);
    return Utf8(text);
}

// What the system answers when a long message is handed to no port.
MMRESULT sendOnNoPort() {
    char byte = '\xF7';
    MIDIHDR header{};
    header.lpData = &byte;
    header.dwBufferLength = 1;
    return midiOutLongMsg(nullptr, &header, sizeof header);
}

std::string raisedText(const std::function<void()>& action) {
    try {
        action();
    } catch (const EmidioutputError& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// The window's values when no settings file exists, and a message with other values.
const TDeviceSettings FirstStart{};
const char* const FirstStartBytes = "f0 00 21 7f 12 00 00 7f 7e 00 00 00 07 08 09 00 f7";
const TDeviceSettings Changed{0, 1, 16000, 3, 9, 64, 65, 66};
const char* const ChangedBytes = "f0 00 21 7f 12 00 01 02 7f 03 09 00 40 41 42 00 f7";

} // namespace

TEST_CASE("the port list: the mapper, then the system's devices in its order, by name") {
    WinMmSystem system;
    PostQueue owner; // the window's thread: posted tasks wait until it drains them
    TMidiOutput output(system, owner.poster());
    VectorPortList list;
    ListPorts(output, list);
    CHECK(list.entries == std::vector<std::string>{"Wine midi mapper", "Zerlan - Zerlan MIDI 1",
                                                   "Synth - \xC4\x8C"
                                                   "elesta Out",
                                                   "Zerlan - Zerlan MIDI 1", "Busy - Held Port"});
}

TEST_CASE("a send reaches the chosen device whole, once, and its buffer is released on the "
          "owner's thread") {
    struct Case {
        const char* name;
        int entry;
        TDeviceSettings settings;
        const char* line; // what the device receives
    };
    const Case cases[] = {
        {"first device", 1, FirstStart, "0\tZerlan:Zerlan MIDI 1\t"},
        {"device of a name beyond ASCII", 2, Changed,
         "1\tSynth:\xC4\x8C"
         "elesta Out\t"},
        {"second device of the same name", 3, FirstStart, "2\tZerlan:Zerlan MIDI 1\t"},
    };
    const DWORD ownerThread = GetCurrentThreadId();
    SequencerLog log;
    for (const Case& c : cases) {
        INFO(c.name);
        WinMmSystem system;
        PostQueue owner; // the window's thread: posted tasks wait until it drains them
        TMidiOutput output(system, owner.poster());
        std::vector<DWORD> releasedOn;
        output.Onmidioutput = [&] {
            releasedOn.push_back(GetCurrentThreadId());
        };

        SwitchPort(output, c.entry);
        REQUIRE(output.IsOpen());
        const ConfigMessage message = BuildConfigMessage(c.settings);
        CHECK(SequencerLog::Hex(message) ==
              (c.settings == FirstStart ? FirstStartBytes : ChangedBytes));
        output.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
        CHECK(log.newEvents() == std::vector<std::string>{c.line + SequencerLog::Hex(message)});
        // Whenever the system reports the buffer done, its release waits for the owner's thread.
        CHECK(output.PendingBuffers() == 1);
        CHECK(releasedOn.empty());
        CHECK(owner.drain() == 1);
        CHECK(output.PendingBuffers() == 0);
        CHECK(releasedOn == std::vector<DWORD>{ownerThread});

        // A second send on the same port: the first message's header is given back on the way.
        output.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
        CHECK(log.newEvents() == std::vector<std::string>{c.line + SequencerLog::Hex(message)});
        CHECK(owner.drain() == 1);
        CHECK(output.PendingBuffers() == 0);

        // Closing sends nothing to the device (no reset messages).
        ClosePort(output);
        CHECK_FALSE(output.IsOpen());
        CHECK(log.newEvents().empty());
        CHECK(owner.drain() == 0);
    }
}

// Wine's driver ends a message that lacks the closing F7 itself, so a message without one shows
// whether its last byte reached the system: a lost one would end "... 02 f7".
TEST_CASE("every byte given reaches the system, the last one included") {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string received;
    };
    std::string threeHundredFives = "f0";
    for (int i = 0; i < 300; ++i)
        threeHundredFives += " 55";
    const Case cases[] = {
        {"without the closing byte", {0xF0, 0x01, 0x02, 0x03}, "f0 01 02 03 f7"},
        {"zero bytes inside", {0xF0, 0x00, 0x00, 0x01, 0x00, 0xF7}, "f0 00 00 01 00 f7"},
        // Without either end: the driver adds both.
        {"longer than 255 bytes", std::vector<std::uint8_t>(300, 0x55), threeHundredFives + " f7"},
    };
    SequencerLog log;
    WinMmSystem system;
    PostQueue owner; // the window's thread: posted tasks wait until it drains them
    TMidiOutput output(system, owner.poster());
    SwitchPort(output, 1);
    REQUIRE(output.IsOpen());
    for (const Case& c : cases) {
        INFO(c.name);
        output.SendLong(c.bytes.data(), static_cast<std::uint16_t>(c.bytes.size()));
        CHECK(log.newEvents() ==
              std::vector<std::string>{"0\tZerlan:Zerlan MIDI 1\t" + c.received});
        CHECK(owner.drain() == 1);
    }
}

// Wine's mapper sends each long message once for each of the 16 MIDI channels, all of which it
// maps to its first device, and reports the buffer done once.
TEST_CASE("the mapper takes a send and reports its buffer done once") {
    SequencerLog log;
    WinMmSystem system;
    PostQueue owner; // the window's thread: posted tasks wait until it drains them
    TMidiOutput output(system, owner.poster());
    int released = 0;
    output.Onmidioutput = [&] {
        ++released;
    };
    SwitchPort(output, 0);
    REQUIRE(output.IsOpen());
    const ConfigMessage message = BuildConfigMessage(FirstStart);
    output.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
    const std::vector<std::string> events = log.newEvents();
    CHECK_FALSE(events.empty());
    for (const std::string& event : events)
        CHECK(event == std::string("0\tZerlan:Zerlan MIDI 1\t") + FirstStartBytes);
    MESSAGE("wine's mapper passed one send on to its device ", events.size(), " times");
    CHECK(owner.drain() == 1);
    CHECK(released == 1);
    CHECK(output.PendingBuffers() == 0);
}

TEST_CASE("a device that refuses to open: nothing is shown, the next send shows the system's "
          "text, and nothing reaches a device") {
    SequencerLog log;
    WinMmSystem system;
    PostQueue owner; // the window's thread: posted tasks wait until it drains them
    TMidiOutput output(system, owner.poster());
    VectorPortList list;
    ListPorts(output, list);
    REQUIRE(list.EntryCount() == 5);
    SwitchPort(output, 4); // raises nothing
    CHECK_FALSE(output.IsOpen());
    CHECK(output.ProductName() == "Busy - Held Port");

    const MMRESULT noPort = sendOnNoPort();
    CHECK(noPort == MMSYSERR_INVALHANDLE);
    const ConfigMessage message = BuildConfigMessage(FirstStart);
    CHECK(raisedText([&] {
              output.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
          }) == systemText(noPort));
    CHECK(systemText(noPort) == "The specified device handle is invalid.");
    CHECK(output.PendingBuffers() == 0);
    CHECK(owner.drain() == 0);
    CHECK(log.newEvents().empty());

    // The next pick of a device that opens sends again.
    SwitchPort(output, 1);
    REQUIRE(output.IsOpen());
    output.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
    CHECK(log.newEvents() ==
          std::vector<std::string>{std::string("0\tZerlan:Zerlan MIDI 1\t") + FirstStartBytes});
}

TEST_CASE("device numbers the system refuses show its texts") {
    struct Case {
        const char* name;
        std::int32_t device;
        std::string text;
    };
    const Case cases[] = {
        // A list with no entry chosen asks for device -2.
        {"no entry chosen", -2, systemText(MMSYSERR_BADDEVICEID)},
        {"past the system's devices", 4, "Invalid device ID"},
        {"far past them", 1000, "Invalid device ID"},
    };
    WinMmSystem system;
    PostQueue owner; // the window's thread: posted tasks wait until it drains them
    TMidiOutput output(system, owner.poster());
    for (const Case& c : cases) {
        INFO(c.name);
        CHECK(raisedText([&] { output.SetDeviceID(c.device); }) == c.text);
        CHECK_FALSE(output.Open());
    }
    CHECK(systemText(MMSYSERR_BADDEVICEID) ==
          "A device ID has been used that is out of range for your system.");
}

TEST_CASE("the system's error texts, and the text for a code it has none for") {
    struct Case {
        const char* name;
        std::uint32_t code;
        std::string shown; // by the component, when a send fails with the code
    };
    const Case cases[] = {
        {"invalid handle", MMSYSERR_INVALHANDLE, "The specified device handle is invalid."},
        {"driver not enabled", MMSYSERR_NOTENABLED, "The driver was not enabled."},
        {"header not prepared", MIDIERR_UNPREPARED,
         "The MIDI header was not prepared. Use the Prepare function to prepare the header, and "
         "then try again."},
        // Codes in WinMM's ranges that have no text, and codes outside them.
        {"past the system codes", MMSYSERR_LASTERROR + 1, "Specified error number is out of range"},
        {"past the MIDI codes", MIDIERR_LASTERROR + 1, "Specified error number is out of range"},
        {"no WinMM code", 1000, "Specified error number is out of range"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const MidiStatus status = WinMmSystem::Failure(c.code);
        CHECK_FALSE(status.isOk());
        // The component over a service that fails a send with this code.
        FakeMidiSystem service;
        service.devices = {"device"};
        service.refuseSend = true;
        service.refusalText = status.text();
        PostQueue owner; // the window's thread: posted tasks wait until it drains them
        TMidiOutput output(service, owner.poster());
        output.SetDeviceID(0);
        REQUIRE(output.Open());
        const std::uint8_t bytes[] = {0xF0, 0xF7};
        CHECK(raisedText([&] { output.SendLong(bytes, 2); }) == c.shown);
    }
}

TEST_CASE("a closed port and a port never opened") {
    WinMmSystem system;
    std::string name;
    CHECK(system.describe(0, name).isOk());
    CHECK(name == "Zerlan - Zerlan MIDI 1");
    MidiSystem::Handle handle = 0;
    REQUIRE(system.open(0, handle).isOk());
    CHECK(handle != 0);
    int count = 0;
    const MidiStatus connections = system.connectionCount(handle, count);
    CHECK_FALSE(connections.isOk());
    CHECK(connections.text() == std::optional<std::string>(WinMmSystem::ConnectionsUnknownText));
    CHECK_FALSE(system.isLost(handle));
    CHECK(system.close(handle).isOk());

    // The handle is gone: what the system says of a handle that names no port.
    const std::optional<std::string> invalid = systemText(MMSYSERR_INVALHANDLE);
    CHECK(system.close(handle).text() == invalid);
    const std::uint8_t bytes[] = {0xF0, 0xF7};
    bool done = false;
    CHECK(system.sendLong(handle, bytes, [&] { done = true; }).text() == invalid);
    CHECK(system.connectionCount(handle, count).text() == invalid);
    CHECK_FALSE(system.isLost(handle));
    CHECK_FALSE(done);
}
