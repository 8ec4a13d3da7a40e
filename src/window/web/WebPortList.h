#pragma once

#include "midi/PortListControl.h"

#include <string>
#include <vector>

// MIDIOutCombo as the page's <select>: its entries are kept here too, as the select shows them.
class WebPortList final : public PortListControl {
public:
    explicit WebPortList(std::string id)
        : id_(std::move(id)) {}

    void AddEntry(const std::string& text) override;
    void SelectEntry(int index) override;
    int SelectedEntry() const override;
    int EntryCount() const override { return static_cast<int>(entries_.size()); }
    std::string EntryText(int index) const override;
    void ClearEntries() override;

private:
    std::string id_;
    std::vector<std::string> entries_;
};
