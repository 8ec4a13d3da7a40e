#include "window/TypeAhead.h"

#include <algorithm>

namespace {

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first entry from `start` on, going round, that begins with `beginning`; -1 when none.
int find(const std::vector<std::string>& entries, int start, std::string_view beginning) {
    const int count = static_cast<int>(entries.size());
    for (int step = 0; step < count; ++step) {
        const int i = (start + step) % count;
        if (BeginsWithNoCase(entries[static_cast<std::size_t>(i)], beginning))
            return i;
    }
    return -1;
}

// True when the text is one character typed once or several times.
bool oneCharacterRepeated(std::string_view text, std::size_t characterSize) {
    for (std::size_t i = characterSize; i < text.size(); i += characterSize)
        if (text.substr(i, characterSize) != text.substr(0, characterSize))
            return false;
    return text.size() % characterSize == 0;
}

} // namespace

bool BeginsWithNoCase(std::string_view text, std::string_view beginning) {
    return beginning.size() <= text.size() &&
           std::equal(beginning.begin(), beginning.end(), text.begin(),
                      [](char a, char b) { return folded(a) == folded(b); });
}

int TypeAhead::Type(std::string_view character, std::uint32_t time,
                    const std::vector<std::string>& entries, int current) {
    if (typed_.empty() || time - last_ > ResetMilliseconds)
        typed_.clear();
    last_ = time;
    typed_ += character;
    if (entries.empty() || character.empty())
        return -1;
    const int count = static_cast<int>(entries.size());
    const int next = current < 0 ? 0 : (current + 1) % count;
    if (typed_.size() == character.size())
        return find(entries, next, typed_);
    // The whole beginning first, the selected entry included: "1", "6" goes on from "1" to "16".
    if (const int found = find(entries, current < 0 ? 0 : current, typed_); found >= 0)
        return found;
    if (oneCharacterRepeated(typed_, character.size()))
        return find(entries, next, character);
    return -1;
}
