#include "config/ConfigMessage.h"
#include "config/DeviceFields.h"
#include "support/UnitTest.h"

#include <cstring>
#include <set>
#include <string>
#include <utility>

// The table of the eight values: each value once, each key, option and message byte its own, so
// that the settings file, the command line and the message that read it can hold every value.

TEST_CASE("each of the eight values has one row, in the settings file's order") {
    const std::int32_t TDeviceSettings::*const order[] = {
        &TDeviceSettings::PortIndex,      &TDeviceSettings::ScanMatrixType,
        &TDeviceSettings::Scanrate,       &TDeviceSettings::ResponseCurve,
        &TDeviceSettings::MidiChannel,    &TDeviceSettings::Pot1Controller,
        &TDeviceSettings::Pot2Controller, &TDeviceSettings::Pot3Controller};
    REQUIRE(DeviceFields.size() == std::size(order));
    for (std::size_t n = 0; n < DeviceFields.size(); ++n) {
        INFO("row " << n << ", key " << DeviceFields[n].key);
        CHECK(DeviceFields[n].member == order[n]);
    }
}

TEST_CASE("keys and options are each one value's own") {
    std::set<std::pair<std::string, std::string>> keys;
    std::set<std::string> options;
    std::set<FixedList> lists;
    for (const DeviceField& field : DeviceFields) {
        INFO(field.key);
        CHECK(keys.insert({field.section, field.key}).second);
        if (field.option)
            CHECK(options.insert(field.option).second);
        if (field.control == FieldControl::List)
            CHECK(lists.insert(field.list).second);
        // Only the port has options of its own (--port, --port-name); every other value is set
        // by its option, and each option's help is on some line.
        CHECK((field.option == nullptr) == (field.control == FieldControl::PortList));
        CHECK(field.count >= (field.control == FieldControl::PortList ? 0 : 1));
    }
    CHECK(lists.size() == 6);
    CHECK(DeviceFields.back().optionHelp != nullptr);
}

TEST_CASE("each sent value reaches its own bytes of the message and no others") {
    const TDeviceSettings base{0, 0, 0, 0, 0, 0, 0, 0};
    const ConfigMessage baseMessage = BuildConfigMessage(base);
    std::set<std::size_t> taken;
    for (const DeviceField& field : DeviceFields) {
        INFO(field.key);
        TDeviceSettings changed = base;
        changed.*field.member = field.control == FieldControl::Slider ? 5 : 1;
        const ConfigMessage message = BuildConfigMessage(changed);
        std::set<std::size_t> differing;
        for (std::size_t i = 0; i < message.size(); ++i) {
            if (message[i] != baseMessage[i])
                differing.insert(i);
        }
        switch (field.encoding) {
        case FieldEncoding::NotSent:
            CHECK(differing.empty());
            break;
        case FieldEncoding::Low7:
            CHECK(differing == std::set<std::size_t>{field.offset});
            CHECK(message[field.offset] == 1);
            break;
        case FieldEncoding::ScanPeriod:
            // 16383 - 5 = 16378: 0x7F high, 0x7A low.
            CHECK(differing == std::set<std::size_t>{field.offset + 1});
            CHECK(message[field.offset] == 0x7F);
            CHECK(message[field.offset + 1] == 0x7A);
            taken.insert(field.offset + 1);
            break;
        }
        if (field.encoding != FieldEncoding::NotSent) {
            CHECK(field.offset >= 6);
            CHECK(field.offset <= 14);
            CHECK(taken.insert(field.offset).second);
        }
    }
    CHECK(taken.size() == 8); // the data bytes 6 to 10 and 12 to 14
}
