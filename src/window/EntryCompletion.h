#pragma once

#include <string>
#include <string_view>
#include <vector>

// The list with a field that can be typed into: typing that adds to the end of the field's text
// completes it to the first entry that the text begins (letter case ignored), the added rest
// marked so that further typing replaces it. Only an entry counts as the list's value.

// The entry that typed text completes to, or -1: the first entry that `text` begins, when the
// typing made the text longer (not a deletion) and left the caret at its end.
int CompletionEntry(const std::vector<std::string>& entries, std::string_view text, bool grew,
                    bool caretAtEnd);

// The entry whose text the field spells, letter case ignored; -1 when none.
int EntryOfText(const std::vector<std::string>& entries, std::string_view text);
