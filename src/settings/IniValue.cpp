/*
 * Turns the text of an INI value into a 32-bit integer: spaces and sign come off first, the prefix
 * chooses hexadecimal or decimal, and the digits are parsed as an unsigned magnitude. Either
 * parser gives nothing for an empty or malformed string, which leads to the fallback.
 */
#include "settings/IniValue.h"

#include <optional>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The 32-bit pattern of a hexadecimal digit string, when it has 1..8 digits after leading zeros.
std::optional<std::uint32_t> parseHex(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        // Leading zeros do not count towards the eight digits, and a string of zeros alone gives
        // 0.
        if (value == 0 && d == 0)
            continue;
        if (++significant > 8)
            return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return value;
}

// The magnitude of a decimal digit string, when it stays within `limit`.
std::optional<std::uint32_t> parseDecimal(std::string_view digits, std::uint32_t limit) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked at each digit, so the 64-bit value cannot overflow however long the string is.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

std::int32_t IniValueToInt(std::string_view text, std::int32_t fallback) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return fallback;
    bool negative = false;
    // After a lone sign the rest is empty, which parseDecimal refuses.
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    std::string_view rest = text.substr(i);

    // The decimal limit is one higher after a minus, so "-2147483648" converts while "2147483648"
    // gives the fallback. A sign also applies to hexadecimal: "-$FFFFFFFF" is 1.
    std::optional<std::uint32_t> magnitude;
    if (rest.starts_with("0x") || rest.starts_with("0X"))
        magnitude = parseHex(rest.substr(2));
    else if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        magnitude = parseHex(rest.substr(1));
    else
        magnitude = parseDecimal(rest, negative ? 2147483648U : 2147483647U);
    if (!magnitude)
        return fallback;
    // Unsigned negation wraps, which is the two's complement the 32 bits stand for.
    return static_cast<std::int32_t>(negative ? 0U - *magnitude : *magnitude);
}
