#pragma once

#include "config/DeviceSettings.h"
#include "config/FixedList.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The eight values in one table: where the window holds each, where the settings file keeps it,
// how the command line sets it and where the configuration message carries it. The settings file,
// the message, the window's handlers and the command line all read this table.

// The control that holds a value.
enum class FieldControl {
    PortList, // MIDIOutCombo: its entries are the system's ports, their number known at run time
    List,     // one of the fixed lists, `list`
    Slider,   // SRBar
};

// How the configuration message carries a value.
enum class FieldEncoding {
    NotSent,    // the port entry
    Low7,       // one data byte, the value's low 7 bits
    ScanPeriod, // ScanPeriodValue of the slider position in two data bytes, high 7 bits first
};

struct DeviceField {
    std::int32_t TDeviceSettings::*member;
    FieldControl control;
    FixedList list;      // for FieldControl::List
    std::int32_t count;  // values 0..count-1 (entries of the list, positions of the slider)
    const char* section; // of the settings file
    const char* key;
    const char* option;       // of the command line; nullptr: the value has options of its own
    std::int32_t optionFirst; // the option's number for value 0 (MIDI channels 1..16)
    const char* optionHelp;   // nullptr: shares the next option's line of the help
    FieldEncoding encoding;
    std::size_t offset; // first byte in the configuration message
};

// In the order the settings file's keys are read and written and the window's values are taken.
inline constexpr std::array<DeviceField, 8> DeviceFields{{
    {&TDeviceSettings::PortIndex, FieldControl::PortList, FixedList::ModeCBox, 0, "MIDI I/O",
     "MIDIOutIDX", nullptr, 0, nullptr, FieldEncoding::NotSent, 0},
    {&TDeviceSettings::ScanMatrixType, FieldControl::List, FixedList::ModeCBox, ModeEntryCount,
     "Settings", "Scanmatrix Type", "--mode", 0,
     "scan matrix mode (0 changeover key contacts, 1 parallel key\n"
     "contacts, 2 changeover stop contacts)",
     FieldEncoding::Low7, 6},
    {&TDeviceSettings::Scanrate, FieldControl::Slider, FixedList::ModeCBox, MaxScanrate + 1,
     "Settings", "Scanrate", "--scanrate", 0, "scan-rate slider position",
     FieldEncoding::ScanPeriod, 7},
    {&TDeviceSettings::ResponseCurve, FieldControl::List, FixedList::RCBox, CurveEntryCount,
     "Settings", "Response Curve", "--curve", 0, "velocity curve", FieldEncoding::Low7, 9},
    {&TDeviceSettings::MidiChannel, FieldControl::List, FixedList::MCBox, ChannelEntryCount,
     "Settings", "MIDI Channel", "--channel", 1, "MIDI channel", FieldEncoding::Low7, 10},
    {&TDeviceSettings::Pot1Controller, FieldControl::List, FixedList::P1Box, ControllerEntryCount,
     "Settings", "Pot1 Controller", "--pot1", 0, nullptr, FieldEncoding::Low7, 12},
    {&TDeviceSettings::Pot2Controller, FieldControl::List, FixedList::P2Box, ControllerEntryCount,
     "Settings", "Pot2 Controller", "--pot2", 0, nullptr, FieldEncoding::Low7, 13},
    {&TDeviceSettings::Pot3Controller, FieldControl::List, FixedList::P3Box, ControllerEntryCount,
     "Settings", "Pot3 Controller", "--pot3", 0, "MIDI controller numbers of the three pots",
     FieldEncoding::Low7, 14},
}};
