#include "config/ConfigMessage.h"

namespace {

std::uint8_t low7(std::int32_t value) {
    return static_cast<std::uint8_t>(value & 0x7F);
}

} // namespace

ConfigMessage BuildConfigMessage(const TDeviceSettings& s) {
    // Unsigned arithmetic keeps out-of-range slider values defined; only 14 bits are sent.
    const auto period =
        static_cast<std::uint32_t>(MaxScanrate) - static_cast<std::uint32_t>(s.Scanrate);
    return {
        0xF0,
        0x00,
        0x21,
        0x7F,
        0x12,
        0x00, // start, manufacturer id, fixed header
        low7(s.ScanMatrixType),
        static_cast<std::uint8_t>((period >> 7) & 0x7F),
        static_cast<std::uint8_t>(period & 0x7F),
        low7(s.ResponseCurve),
        low7(s.MidiChannel),
        0x00,
        low7(s.Pot1Controller),
        low7(s.Pot2Controller),
        low7(s.Pot3Controller),
        0x00,
        0xF7,
    };
}
