/*
 * Compares ScanTimingText, which shows a slider position as a scan period and frequency, with a
 * table of fixed texts and then with reference() at every position from 0 to 16383. The decimal
 * symbol is shared state set through SetDecimalSymbol, so ChosenSymbol sets it before the text is
 * made and puts the full stop back at the end of the scope.
 */
#include "config/ScanTiming.h"
#include "support/UnitTest.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Independent exact reference: period = (2240 + 2v) / 5 us, frequency = 2.5e8 / (1120 + v)
// hundredths of a hertz, v = 16383 - position, halves rounded up.
std::string reference(int position, const std::string& point) {
    const std::int64_t v = 16383 - position;
    const std::int64_t periodFifths = 2240 + 2 * v;
    // Works in whole fifths, so nothing is rounded: position 0 gives 35006 fifths, which is 7001
    // and one left over; a fifth is 0.20, hence "7001.20".
    const std::string period =
        std::to_string(periodFifths / 5) + point + std::to_string((periodFifths % 5) * 2) + "0";
    const std::int64_t num = 250'000'000;
    const std::int64_t den = 1120 + v;
    // Rounds up when twice the remainder reaches the divisor: at position 11103 the divisor is
    // 6400, the quotient 39062.5, and the result 39063, shown as 390.63.
    const std::int64_t hundredths = num / den + ((num % den) * 2 >= den ? 1 : 0);
    char cents[12];
    // Two digits keep the leading zero of values such as 5 hundredths.
    std::snprintf(cents, sizeof cents, "%02d", int(hundredths % 100));
    return period + " uS / " + std::to_string(hundredths / 100) + point + cents + " Hz";
}

// The symbol is process-wide: every case leaves the full stop behind.
struct ChosenSymbol {
    explicit ChosenSymbol(const std::string& symbol) { SetDecimalSymbol(symbol); }
    ~ChosenSymbol() { SetDecimalSymbol("."); }
    ChosenSymbol(const ChosenSymbol&) = delete;
    ChosenSymbol& operator=(const ChosenSymbol&) = delete;
};

} // namespace

TEST_CASE("timing text table") {
    const std::string arabicPoint = "\xD9\xAB"; // U+066B, two bytes in UTF-8
    struct Case {
        const char* name;
        int position;
        std::string symbol, text;
    };
    const Case cases[] = {
        {"0", 0, ".", "7001.20 uS / 142.83 Hz"},
        {"1, first start", 1, ".", "7000.80 uS / 142.84 Hz"},
        {"8192", 8192, ".", "3724.40 uS / 268.50 Hz"},
        {"11103, half up", 11103, ".", "2560.00 uS / 390.63 Hz"},
        {"16223, half up", 16223, ".", "512.00 uS / 1953.13 Hz"},
        {"16382", 16382, ".", "448.40 uS / 2230.15 Hz"},
        {"16383", 16383, ".", "448.00 uS / 2232.14 Hz"},
        {"comma", 1, ",", "7000,80 uS / 142,84 Hz"},
        {"empty symbol is a full stop", 1, "", "7000.80 uS / 142.84 Hz"},
        {"multibyte symbol", 16383, arabicPoint,
         "448" + arabicPoint + "00 uS / 2232" + arabicPoint + "14 Hz"},
        {"below range", -5, ".", "7001.20 uS / 142.83 Hz"},
        {"above range", 20000, ".", "448.00 uS / 2232.14 Hz"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        // Needs a name: an unnamed temporary would restore the full stop before the next line
        // runs.
        const ChosenSymbol symbol(c.symbol);
        CHECK(ScanTimingText(c.position) == c.text);
    }
}

TEST_CASE("every position matches the exact reference") {
    for (const std::string symbol : {".", ","}) {
        const ChosenSymbol chosen(symbol);
        for (int position = 0; position <= 16383; ++position) {
            const std::string got = ScanTimingText(position);
            // Only a mismatch reaches the macros, out of 32768 comparisons, and REQUIRE then ends
            // the test at the first one.
            if (got != reference(position, symbol)) {
                CAPTURE(position);
                REQUIRE(got == reference(position, symbol));
            }
        }
    }
}
