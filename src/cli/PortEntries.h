#pragma once

#include "midi/PortListControl.h"

#include <stdexcept>
#include <string>
#include <vector>

// No port, or more than one, answers to what the command line asked for.
class PortNotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The port list without a window: entry k stands for device number k - 1.
class PortEntries final : public PortListControl {
public:
    void AddEntry(const std::string& text) override { names_.push_back(text); }
    void SelectEntry(int) override {}
    int SelectedEntry() const override { return -1; }
    int EntryCount() const override { return static_cast<int>(names_.size()); }
    std::string EntryText(int index) const override {
        return names_.at(static_cast<std::size_t>(index));
    }
    void ClearEntries() override { names_.clear(); }

    const std::vector<std::string>& names() const { return names_; }

    // "index<TAB>name" lines.
    std::string table() const;
    // The entry of that name: an exact name first, then the first of that name without the
    // sequencer's trailing client:port numbers, then a part of one in any letter case that fits
    // one port (or only ports of one name without those numbers: the first of them).
    int find(const std::string& name) const;
    // The entry itself, when the list has it.
    int check(int entry) const;

private:
    std::string listing() const; // the table without its last line end, for error texts

    std::vector<std::string> names_;
};
