// Any bytes as an INI value: never crash or hang; numbers written in any accepted form read back.
#include "settings/IniValue.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int32_t a = IniValueToInt(text, 7);
    const std::int32_t b = IniValueToInt(text, -7);
    // The fallback shows only when the text is not a number, and then both calls show it.
    check(a == b || (a == 7 && b == -7), "fallback leaks into a converted value");

    if (size >= 4) {
        std::int32_t v;
        std::memcpy(&v, data, 4);
        const auto bits = static_cast<std::uint32_t>(v);
        char hex[32];
        check(IniValueToInt(std::to_string(v), 0) == v, "decimal round trip");
        std::snprintf(hex, sizeof hex, "$%X", bits);
        check(IniValueToInt(hex, 0) == v, "$ hex round trip");
        std::snprintf(hex, sizeof hex, "  0x%08x", bits);
        check(IniValueToInt(hex, 0) == v, "0x hex with blanks round trip");
        std::snprintf(hex, sizeof hex, "-x%X", bits);
        check(IniValueToInt(hex, 0) == static_cast<std::int32_t>(0U - bits), "negated hex");
    }
    return 0;
}
