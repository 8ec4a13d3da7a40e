/*
 * Searches a list from the top for typed text, by its beginning or as a whole.
 */
#include "window/EntryCompletion.h"

#include "window/TypeAhead.h"

int CompletionEntry(const std::vector<std::string>& entries, std::string_view text, bool grew,
                    bool caretAtEnd) {
    if (text.empty() || !grew || !caretAtEnd)
        return -1;
    // The first match wins: among "1" to "16", typing "1" gives 0, although "10" begins with it
    // too.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (BeginsWithNoCase(entries[i], text))
            return static_cast<int>(i);
    return -1;
}

int EntryOfText(const std::vector<std::string>& entries, std::string_view text) {
    // Equal length turns the prefix test into a whole match.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].size() == text.size() && BeginsWithNoCase(entries[i], text))
            return static_cast<int>(i);
    return -1;
}
