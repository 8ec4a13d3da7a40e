/*
 * Answers for the port list by name or by number, with tolerance for the sequencer's trailing
 * numbers. find gathers matches of three grades in one pass over names_ and goes by the strictest
 * grade that has any, while check only tests the bounds. Both raise PortNotFound on failure, with
 * a text that lists ports under the index they have in names_.
 */
#include "cli/PortEntries.h"

#include "midi/PortBaseName.h"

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
    // pop_back on an empty string is undefined, hence the test for a list without ports.
    std::string text = table();
    if (!text.empty())
        text.pop_back();
    return text;
}

int PortEntries::find(const std::string& name) const {
    // Ports that share a name once the sequencer's numbers are left out are one port plugged in
    // again, or twins: the first in the service's order answers for them.
    const auto oneName = [this](const std::vector<int>& matches) {
        // Compares with the first match, so the list must not be empty; find tests that before the
        // call.
        return std::all_of(matches.begin(), matches.end(), [&](int i) {
            return PortBaseName(names_[static_cast<std::size_t>(i)]) ==
                   PortBaseName(names_[static_cast<std::size_t>(matches.front())]);
        });
    };
    std::vector<int> exact, base, partial;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name)
            exact.push_back(static_cast<int>(i));
        if (PortBaseName(names_[i]) == name)
            base.push_back(static_cast<int>(i));
        if (lower(names_[i]).find(lower(name)) != std::string::npos)
            partial.push_back(static_cast<int>(i));
    }
    if (exact.size() == 1)
        return exact.front();
    if (exact.empty() && !base.empty())
        return base.front();
    // Two or more equal full names are refused, as only the index tells them apart. Among parts,
    // "synth" is settled when it fits just "Synth 20:0" and "Synth 24:0", which are one name
    // without the numbers.
    const std::vector<int>& matches = exact.empty() ? partial : exact;
    if (!matches.empty() && (matches.size() == 1 || (exact.empty() && oneName(matches))))
        return matches.front();
    if (matches.empty())
        throw PortNotFound("no MIDI port matches \"" + name + "\"; the ports are:\n" + listing());
    // The ones that fit, to pick from by index; ports of one full name differ in nothing else.
    std::string fitting;
    for (int i : matches)
        fitting += '\n' + std::to_string(i) + '\t' + names_[static_cast<std::size_t>(i)];
    throw PortNotFound("more than one MIDI port matches \"" + name + "\"; give --port INDEX" +
                       (exact.empty() ? " or a longer part of the name" : "") + ":" + fitting);
}

int PortEntries::check(int entry) const {
    // An empty list refuses every number, 0 included.
    if (entry < 0 || entry >= static_cast<int>(names_.size()))
        throw PortNotFound("there is no MIDI port " + std::to_string(entry) + "; the ports are:\n" +
                           listing());
    return entry;
}
