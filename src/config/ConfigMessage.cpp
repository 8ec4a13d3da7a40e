#include "config/ConfigMessage.h"

#include "config/DeviceFields.h"

namespace {

std::uint8_t low7(std::uint32_t value) {
    return static_cast<std::uint8_t>(value & 0x7F);
}

} // namespace

ConfigMessage BuildConfigMessage(const TDeviceSettings& s) {
    // Start, manufacturer id and fixed header; the values' bytes are filled in from the table,
    // the rest are zero, and the end.
    ConfigMessage message{0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0,    0,   0,
                          0,    0,    0x00, 0,    0,    0,    0x00, 0xF7};
    for (const DeviceField& field : DeviceFields) {
        // Unsigned arithmetic keeps out-of-range values defined; only 7 or 14 bits are sent.
        const auto value = static_cast<std::uint32_t>(s.*field.member);
        switch (field.encoding) {
        case FieldEncoding::NotSent:
            break;
        case FieldEncoding::Low7:
            message[field.offset] = low7(value);
            break;
        case FieldEncoding::ScanPeriod: {
            const std::uint32_t period = static_cast<std::uint32_t>(MaxScanrate) - value;
            message[field.offset] = low7(period >> 7);
            message[field.offset + 1] = low7(period);
            break;
        }
        }
    }
    return message;
}
