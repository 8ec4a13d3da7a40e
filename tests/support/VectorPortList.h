/*
 * Keeps the entries and the selected index in public fields, open to direct access as well as
 * through PortListControl.
 */
#pragma once

#include "midi/PortListControl.h"

#include <string>
#include <vector>

// A port list without a window.
class VectorPortList final : public PortListControl {
public:
    std::vector<std::string> entries;
    int selected = -1;

    void AddEntry(const std::string& text) override { entries.push_back(text); }
    void SelectEntry(int index) override {
        // An index outside the list deselects: with two entries, 2 gives -1.
        selected = index >= 0 && index < static_cast<int>(entries.size()) ? index : -1;
    }
    int SelectedEntry() const override { return selected; }
    int EntryCount() const override { return static_cast<int>(entries.size()); }
    std::string EntryText(int index) const override {
        // A negative index converts to a huge one, so at() throws for it too.
        return entries.at(static_cast<std::size_t>(index));
    }
    void ClearEntries() override {
        entries.clear();
        selected = -1;
    }
};
