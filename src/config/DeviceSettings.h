#pragma once

#include <cstdint>

// The eight values the window holds. List fields are zero-based entry indexes, -1 when the list
// has no selected entry.
struct TDeviceSettings {
    std::int32_t PortIndex = 0;      // port list entry; entry k is device number k - 1
    std::int32_t ScanMatrixType = 0; // 0..2
    std::int32_t Scanrate = 1;       // slider position 0..16383
    std::int32_t ResponseCurve = 0;  // 0..8 (8 is the blank entry)
    std::int32_t MidiChannel = 0;    // 0..15 for channels 1..16
    std::int32_t Pot1Controller = 7; // MIDI controller numbers 0..127
    std::int32_t Pot2Controller = 8;
    std::int32_t Pot3Controller = 9;

    friend bool operator==(const TDeviceSettings&, const TDeviceSettings&) = default;
};

// Highest slider position; the value sent for the scan rate runs opposite to the slider.
inline constexpr std::int32_t MaxScanrate = 16383;

// Entries of the window's fixed lists.
inline constexpr std::int32_t ModeEntryCount = 3;
inline constexpr std::int32_t CurveEntryCount = 9;
inline constexpr std::int32_t ChannelEntryCount = 16;
inline constexpr std::int32_t ControllerEntryCount = 128;

// The 14-bit value the message carries for a slider position (0..16383).
constexpr std::int32_t ScanPeriodValue(std::int32_t scanrate) {
    return MaxScanrate - scanrate;
}
