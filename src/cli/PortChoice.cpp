/*
 * Looks up entries of a port list by name or by number and lays the list out as text. The methods
 * share names_, whose order gives each port its number, and a failed lookup raises PortNotFound
 * with the whole list in its message.
 */
#include "cli/PortChoice.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::string PortEntries::table() const {
    std::string text;
    for (std::size_t i = 0; i < names_.size(); ++i)
        text += std::to_string(i) + '\t' + names_[i] + '\n';
    return text;
}

std::string PortEntries::listing() const {
    std::string text = table();
    if (!text.empty())
        text.pop_back();
    return text;
}

int PortEntries::find(const std::string& name) const {
    std::vector<int> exact, partial;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name)
            exact.push_back(static_cast<int>(i));
        if (lower(names_[i]).find(lower(name)) != std::string::npos)
            partial.push_back(static_cast<int>(i));
    }
    // Parts of names count only when no name is equal: with ports "A" and "AB", asking for "A"
    // gives the first, while "a" fits both and is refused.
    const std::vector<int>& matches = exact.empty() ? partial : exact;
    if (matches.size() == 1)
        return matches.front();
    throw PortNotFound(
        (matches.empty() ? "no MIDI port matches \"" : "more than one MIDI port matches \"") +
        name + "\"; the ports are:\n" + listing());
}

int PortEntries::check(int entry) const {
    if (entry < 0 || entry >= static_cast<int>(names_.size()))
        throw PortNotFound("there is no MIDI port " + std::to_string(entry) + "; the ports are:\n" +
                           listing());
    return entry;
}
