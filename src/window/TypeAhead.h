#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Typing in a list whose field cannot be typed into: the characters typed in quick succession
// form the beginning of the entry to select, blanks included, letter case ignored. A first
// character, or the same character typed again and again, steps to the next entry that begins
// with it, so that repeated presses cycle through the entries with that initial.
class TypeAhead {
public:
    // A pause longer than this starts a new beginning, in milliseconds.
    static constexpr std::uint32_t ResetMilliseconds = 1000;

    // `character` (UTF-8) typed at `time` (milliseconds of any clock that may wrap) over the
    // list's entries, `current` being the selected entry or -1. Returns the entry to select, or
    // -1 when no entry begins with what was typed.
    int Type(std::string_view character, std::uint32_t time,
             const std::vector<std::string>& entries, int current);

    // Forgets what was typed (the list lost the focus).
    void Reset() { typed_.clear(); }

private:
    std::string typed_;
    std::uint32_t last_ = 0;
};

// True when `text` begins with `beginning`, ASCII letters compared without case.
bool BeginsWithNoCase(std::string_view text, std::string_view beginning);
