#include "config/ScanTiming.h"

#include "config/DeviceSettings.h"

#include <algorithm>

namespace {

std::string& decimalSymbol() {
    static std::string symbol = ".";
    return symbol;
}

// value / 100 as text with exactly two decimals.
std::string hundredths(std::uint64_t value) {
    std::string text = std::to_string(value / 100) + decimalSymbol();
    const auto fraction = static_cast<unsigned>(value % 100);
    text += static_cast<char>('0' + fraction / 10);
    text += static_cast<char>('0' + fraction % 10);
    return text;
}

} // namespace

void SetDecimalSymbol(std::string symbol) {
    decimalSymbol() = symbol.empty() ? std::string(".") : std::move(symbol);
}

const std::string& DecimalSymbol() {
    return decimalSymbol();
}

std::string ScanTimingText(std::int32_t position) {
    const std::int32_t value = ScanPeriodValue(std::clamp(position, 0, MaxScanrate));
    // Exact integer arithmetic: the period is a whole number of tenths of a microsecond
    // (4480..70012), so the frequency in hundredths of a hertz is 10^9 / tenths.
    const std::uint64_t tenths = 4480 + 4 * static_cast<std::uint64_t>(value);
    const std::uint64_t frequency = (2 * 1'000'000'000ULL + tenths) / (2 * tenths); // halves up
    return hundredths(tenths * 10) + " uS / " + hundredths(frequency) + " Hz";
}
