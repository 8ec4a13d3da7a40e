#include "config/ConfigMessage.h"
#include "midi/EmidioutputError.h"
#include "midi/MidiOutput.h"
#include "midi/PortListControl.h"
#include "midi/PortOperations.h"
#include "support/FakeMidiSystem.h"
#include "support/PostQueue.h"
#include "support/UnitTest.h"
#include "support/VectorPortList.h"

#include <optional>
#include <string>
#include <thread>
#include <vector>

using Log = std::vector<std::string>;

namespace {

// Runs f and returns the text of the EmidioutputError it raised ("" when none).
template <typename F> std::string raised(F&& f) {
    try {
        f();
    } catch (const EmidioutputError& e) {
        return e.message();
    }
    return {};
}

const ConfigMessage example = BuildConfigMessage(TDeviceSettings{});

void sendExample(TMidiOutput& out) {
    out.SendLong(example.data(), static_cast<std::uint16_t>(example.size()));
}

std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

FakeMidiSystem twoDevices() {
    FakeMidiSystem sys;
    sys.devices = {"Synth A", "Interface B"};
    return sys;
}

// A scripted service with two devices, and the test's thread as the component's owner.
struct MidiOutputTest {
    FakeMidiSystem sys = twoDevices();
    PostQueue owner;
};

} // namespace

TEST_CASE_FIXTURE(MidiOutputTest, "device id rules") {
    TMidiOutput out(sys, owner.poster());
    CHECK(out.DeviceCount() == 2);
    CHECK(out.ProductName() == std::string());

    out.SetDeviceID(-1);
    CHECK(out.ProductName() == sys.defaultName);
    out.SetDeviceID(1);
    CHECK(out.ProductName() == std::string("Interface B"));
    CHECK(out.DeviceID() == 1);

    // The count is asked afresh: a device that vanished since the component was made.
    const int before = sys.countCalls;
    sys.devices.pop_back();
    CHECK(raised([&] { out.SetDeviceID(1); }) == "Invalid device ID");
    CHECK(sys.countCalls == before + 1);
    CHECK(out.ProductName() == std::string("Interface B")); // untouched by the refused set

    // -1 passes even with no devices at all; numbers below -1 reach the service, which refuses.
    sys.devices.clear();
    out.SetDeviceID(-1);
    CHECK(raised([&] { out.SetDeviceID(-2); }) ==
          "The specified device identifier is out of range");
    CHECK(out.DeviceID() == -2); // stored before the service was asked
    CHECK(!out.Open());

    out.SetDeviceID(-1);
    CHECK(out.Open());
    CHECK(raised([&] { out.SetDeviceID(-1); }) == "Change to DeviceID while device was open");
}

TEST_CASE_FIXTURE(MidiOutputTest, "system texts") {
    const std::string long200(200, 'x');
    const std::string umlaut = "\xC3\xBC"; // U+00FC, two bytes in UTF-8
    struct Case {
        const char* name;
        std::optional<std::string> text; // none: the service has no text for the failure
        std::string shown;
    };
    const Case cases[] = {
        {"own text", "Device busy", "Device busy"},
        {"cut to 127", long200, long200.substr(0, 127)},
        {"cut by characters", repeated(umlaut, 130), repeated(umlaut, 127)},
        {"no text", std::nullopt, "Specified error number is out of range"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        sys = twoDevices();
        sys.refusalText = c.text;
        sys.refuseDescribe = {0};
        TMidiOutput out(sys, owner.poster());
        CHECK(raised([&] { out.SetDeviceID(0); }) == c.shown);
        out.SetDeviceID(1);
        CHECK(out.Open());
        sys.refuseSend = true;
        CHECK(raised([&] { sendExample(out); }) == c.shown);
        sys.refuseClose = true;
        CHECK(raised([&] { out.Close(); }) == c.shown);
    }
}

TEST_CASE_FIXTURE(MidiOutputTest, "open and close results") {
    TMidiOutput out(sys, owner.poster());
    CHECK(!out.Close());    // nothing open: nothing asked of the service
    CHECK(sys.log.empty()); // not even the device count

    sys.refuseOpen = {0};
    out.SetDeviceID(0);
    CHECK(!out.Open());
    CHECK(!out.IsOpen());

    out.SetDeviceID(1);
    CHECK(out.Open());
    CHECK(out.Close());
    CHECK(!out.IsOpen());
    CHECK(sys.openPorts.empty());
}

TEST_CASE_FIXTURE(MidiOutputTest, "send copies and releases on the owner thread") {
    TMidiOutput out(sys, owner.poster());
    out.SetDeviceID(0);
    REQUIRE(out.Open());

    int notified = 0;
    std::thread::id notifiedOn;
    out.Onmidioutput = [&] {
        ++notified;
        notifiedOn = std::this_thread::get_id();
    };

    const ConfigMessage original = BuildConfigMessage(TDeviceSettings{0, 0, 0, 0, 0, 0, 0, 0});
    ConfigMessage message = original;
    out.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
    message.fill(0xEE); // the caller's bytes may change at once: the component sent a copy
    CHECK(out.PendingBuffers() == std::size_t(1));

    sys.completeAllFromServiceThread();
    REQUIRE(sys.sent.size() == std::size_t(1));
    CHECK(sys.sent[0] == std::vector<std::uint8_t>(original.begin(), original.end()));
    // Reported from the service's thread, but released only when the owner drains its queue.
    CHECK(out.PendingBuffers() == std::size_t(1));
    CHECK(notified == 0);
    owner.drain();
    CHECK(out.PendingBuffers() == std::size_t(0));
    CHECK(notified == 1);
    CHECK(notifiedOn == std::this_thread::get_id());
}

// A release posted to the owner's queue after the component went finds it gone and does
// nothing (under the sanitizer build, a release that touched it would fail).
TEST_CASE_FIXTURE(MidiOutputTest, "release after the component went") {
    int notified = 0;
    {
        TMidiOutput out(sys, owner.poster());
        out.Onmidioutput = [&] {
            ++notified;
        };
        SwitchPort(out, 1);
        sendExample(out);
        sys.completeAllFromServiceThread();
    }
    owner.drain();
    CHECK(notified == 0);
    CHECK(sys.sent.size() == std::size_t(1));
}

TEST_CASE_FIXTURE(MidiOutputTest, "send failures") {
    TMidiOutput out(sys, owner.poster());
    // No port open: the service refuses the handle.
    CHECK(raised([&] { sendExample(out); }) == "Invalid handle");
    CHECK(out.PendingBuffers() == std::size_t(0));

    out.SetDeviceID(0);
    REQUIRE(out.Open());
    sys.refuseSend = true;
    CHECK(raised([&] { sendExample(out); }) == "The service refused");
    CHECK(out.PendingBuffers() == std::size_t(0));
    CHECK(out.IsOpen());
}

TEST_CASE_FIXTURE(MidiOutputTest, "build port list") {
    sys.devices = {"Same name", "Same name", "Other"};
    TMidiOutput out(sys, owner.poster());
    VectorPortList list;
    BuildPortList(out, list);
    CHECK(list.entries == (Log{"Default output", "Same name", "Same name", "Other"}));
    CHECK(list.selected == 0);
    CHECK(sys.lastOpenDevice() == std::string("-1"));

    // Two entries of the same name stay apart by position.
    SwitchPort(out, 2);
    CHECK(sys.lastOpenDevice() == std::string("1"));
    CHECK(sys.openPorts.size() == std::size_t(1));
}

TEST_CASE_FIXTURE(MidiOutputTest, "build port list stops at a refused device") {
    sys.refuseDescribe = {1};
    TMidiOutput out(sys, owner.poster());
    VectorPortList list;
    CHECK(raised([&] { BuildPortList(out, list); }) == "The service refused");
    CHECK(list.entries == (Log{"Default output", "Synth A"}));
    CHECK(list.selected == -1);
    CHECK(sys.openPorts.empty());
}

TEST_CASE_FIXTURE(MidiOutputTest, "no devices") {
    sys.devices.clear();
    TMidiOutput out(sys, owner.poster());
    VectorPortList list;
    BuildPortList(out, list);
    CHECK(list.entries == Log{"Default output"});
    CHECK(sys.lastOpenDevice() == std::string("-1"));
}

TEST_CASE_FIXTURE(MidiOutputTest, "switch order") {
    TMidiOutput out(sys, owner.poster());
    SwitchPort(out, 1);
    sys.log.clear();
    SwitchPort(out, 2);
    CHECK(sys.log == (Log{"close 0", "count", "describe 1", "open 1"}));
}

TEST_CASE_FIXTURE(MidiOutputTest, "switch with the close refused") {
    TMidiOutput out(sys, owner.poster());
    SwitchPort(out, 1);
    sys.refuseClose = true;
    CHECK(raised([&] { SwitchPort(out, 2); }) == "The service refused");
    CHECK(out.DeviceID() == 0); // nothing after the close ran
    sys.log.clear();
    sendExample(out); // still goes to the old port
    CHECK(sys.log == Log{"send 0"});
}

TEST_CASE_FIXTURE(MidiOutputTest, "switch with the device refused") {
    TMidiOutput out(sys, owner.poster());
    SwitchPort(out, 1);
    // No selection: device -2, which the service refuses; the old port is closed by then.
    CHECK(raised([&] { SwitchPort(out, -1); }) ==
          "The specified device identifier is out of range");
    CHECK(!out.IsOpen());
    CHECK(sys.openPorts.empty());
    CHECK(raised([&] { sendExample(out); }) == "Invalid handle");
}

TEST_CASE_FIXTURE(MidiOutputTest, "switch to a vanished device") {
    TMidiOutput out(sys, owner.poster());
    VectorPortList list;
    BuildPortList(out, list);
    sys.devices.pop_back();
    CHECK(raised([&] { SwitchPort(out, 2); }) == "Invalid device ID");
    CHECK(!out.IsOpen());
}

TEST_CASE_FIXTURE(MidiOutputTest, "switch whose open fails says nothing") {
    sys.refuseOpen = {1};
    TMidiOutput out(sys, owner.poster());
    SwitchPort(out, 2);
    CHECK(!out.IsOpen());
    CHECK(raised([&] { sendExample(out); }) == "Invalid handle");
}

TEST_CASE_FIXTURE(MidiOutputTest, "close port") {
    TMidiOutput out(sys, owner.poster());
    SwitchPort(out, 1);
    ClosePort(out);
    CHECK(sys.openPorts.empty());
    sys.log.clear();
    ClosePort(out);
    CHECK(sys.log.empty());
}

TEST_CASE_FIXTURE(MidiOutputTest, "destruction closes the port") {
    {
        TMidiOutput out(sys, owner.poster());
        SwitchPort(out, 1);
    }
    CHECK(sys.openPorts.empty());
}
