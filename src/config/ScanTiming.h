#pragma once

#include <cstdint>
#include <string>

// The scan period and frequency of a slider position, as the window shows them: for example
// "7000.80 uS / 142.84 Hz". Period = 448 + 0.4 * (16383 - position) microseconds, frequency its
// reciprocal; both rounded to two decimals, halves away from zero, with the current decimal
// symbol and no thousands separator. Positions outside 0..16383 are taken as the nearest end.
std::string ScanTimingText(std::int32_t position);

// The decimal symbol used by ScanTimingText (UTF-8). An empty symbol means a full stop.
void SetDecimalSymbol(std::string symbol);
const std::string& DecimalSymbol();
