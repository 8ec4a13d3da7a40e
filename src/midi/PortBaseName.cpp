#include "midi/PortBaseName.h"

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::string PortBaseName(const std::string& name) {
    // From the end: digits, a colon, digits, one blank, and something before it.
    std::size_t i = name.size();
    const auto digitsBefore = [&] {
        const std::size_t end = i;
        while (i > 0 && isDigit(name[i - 1]))
            --i;
        return i < end;
    };
    if (!digitsBefore() || i == 0 || name[i - 1] != ':')
        return name;
    --i;
    if (!digitsBefore() || i < 2 || name[i - 1] != ' ')
        return name;
    return name.substr(0, i - 1);
}
