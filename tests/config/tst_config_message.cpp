/*
 * Checks the bytes BuildConfigMessage makes from a TDeviceSettings: whole messages, the two scan
 * bytes, the frame under extreme values, and that the port has no influence. The settings() helper
 * supplies the input in each test, so a row only names the seven values that are sent. Byte 0 is
 * 0xF0 and the last byte 0xF7; the bytes between them must stay below 0x80.
 */
#include "config/ConfigMessage.h"
#include "support/MessageBytes.h"
#include "support/UnitTest.h"

#include <cstdint>
#include <limits>

namespace {

TDeviceSettings settings(int mode, int rate, int curve, int channel, int p1, int p2, int p3) {
    // The leading 0 is the port index; the other arguments follow in the order of the struct's
    // members, so swapping two would compile and test the wrong field.
    return TDeviceSettings{0, mode, rate, curve, channel, p1, p2, p3};
}

} // namespace

TEST_CASE("whole message") {
    struct Case {
        const char* name;
        TDeviceSettings in;
        Bytes out;
    };
    // Each field but the scan rate keeps its low seven bits: 130 gives 0x02, 0x90 gives 0x10, 256
    // gives 0x00 and -1 gives 0x7F.
    const Case cases[] = {
        // The window's values when no settings file exists.
        {"first start",
         settings(0, 1, 0, 0, 7, 8, 9),
         {0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x00, 0x7F, 0x7E, 0x00, 0x00, 0x00, 0x07, 0x08, 0x09,
          0x00, 0xF7}},
        {"all zero",
         settings(0, 0, 0, 0, 0, 0, 0),
         {0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x00, 0x7F, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x00, 0xF7}},
        {"upper ends",
         settings(2, 16383, 8, 15, 127, 127, 127),
         {0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x02, 0x00, 0x00, 0x08, 0x0F, 0x00, 0x7F, 0x7F, 0x7F,
          0x00, 0xF7}},
        {"no selection anywhere",
         settings(-1, 8192, -1, -1, -1, -1, -1),
         {0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x7F, 0x3F, 0x7F, 0x7F, 0x7F, 0x00, 0x7F, 0x7F, 0x7F,
          0x00, 0xF7}},
        {"above 127 keeps seven bits",
         settings(130, 100, 0x1FF, 0x90, 128, 255, 256),
         {0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x02, 0x7F, 0x1B, 0x7F, 0x10, 0x00, 0x00, 0x7F, 0x00,
          0x00, 0xF7}},
        {"fields kept apart",
         settings(1, 16000, 3, 9, 64, 65, 66),
         {0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x01, 0x02, 0x7F, 0x03, 0x09, 0x00, 0x40, 0x41, 0x42,
          0x00, 0xF7}},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        CHECK(bytesOf(c.in) == c.out);
    }
}

TEST_CASE("scan value") {
    struct Case {
        const char* name;
        int scanrate, high, low;
    };
    // The bytes hold 16383 minus the slider position, high seven bits first. Position 8192 leaves
    // 8191 = 63 * 128 + 127, so 0x3F and 0x7F; 16383 - 128 leaves 128, the first value to need the
    // high byte.
    const Case cases[] = {
        {"slider at 0", 0, 0x7F, 0x7F},       {"slider at 1", 1, 0x7F, 0x7E},
        {"middle", 8192, 0x3F, 0x7F},         {"one below max", 16382, 0x00, 0x01},
        {"slider at max", 16383, 0x00, 0x00}, {"seven-bit boundary", 16383 - 128, 0x01, 0x00},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const ConfigMessage m = BuildConfigMessage(settings(0, c.scanrate, 0, 0, 0, 0, 0));
        CHECK(int(m[7]) == c.high);
        CHECK(int(m[8]) == c.low);
        // Joins the two halves again, which ties the message to ScanPeriodValue and not just to
        // the table.
        CHECK(((m[7] << 7) | m[8]) == ScanPeriodValue(c.scanrate));
    }
}

// Whatever the values, the frame stays intact and every inner byte is a MIDI data byte.
TEST_CASE("data bytes for any input") {
    // The probes sit on both sides of the seven-bit and fourteen-bit limits and at the ends of the
    // type, where a plain 32-bit 16383 - value would overflow for the minimum.
    const std::int32_t probes[] = {std::numeric_limits<std::int32_t>::min(),
                                   -65536,
                                   -129,
                                   -2,
                                   -1,
                                   0,
                                   1,
                                   127,
                                   128,
                                   255,
                                   16383,
                                   16384,
                                   65535,
                                   std::numeric_limits<std::int32_t>::max()};
    for (std::int32_t a : probes) {
        for (std::int32_t b : probes) {
            CAPTURE(a);
            CAPTURE(b);
            // The rate takes b while mode and curve take a, so the pairs of probes also mix
            // different extremes in one message.
            const ConfigMessage m = BuildConfigMessage(settings(a, b, a, b, b, a, b));
            // Has to hold before the fixed indexes below are used.
            REQUIRE(m.size() == ConfigMessageSize);
            CHECK(int(m.front()) == 0xF0);
            CHECK(int(m.back()) == 0xF7);
            for (std::size_t i = 1; i <= 15; ++i) {
                CAPTURE(i);
                CHECK(m[i] < 0x80);
            }
            CHECK(int(m[11]) == 0);
            CHECK(int(m[15]) == 0);
        }
    }
}

// The port is not part of the message.
TEST_CASE("port index not sent") {
    // Nonzero values in the other fields; only the port differs between a and b.
    TDeviceSettings a = settings(1, 2, 3, 4, 5, 6, 7);
    TDeviceSettings b = a;
    b.PortIndex = 5;
    CHECK(BuildConfigMessage(a) == BuildConfigMessage(b));
}
