#pragma once

#include <cstdint>
#include <string_view>

// Converts the text of an INI value to an integer, or gives `fallback` when the whole text is not
// one number: leading spaces (not tabs), an optional sign, then either decimal digits within the
// 32-bit signed range or a hexadecimal number after "$", "x", "X", "0x" or "0X" with at most eight
// digits after leading zeros, read as 32-bit two's complement ("$FFFFFFFF" is -1).
std::int32_t IniValueToInt(std::string_view text, std::int32_t fallback);
