#pragma once

#include <string>

// The port list as the port operations see it: the window's drop-down list, or any other list.
class PortListControl {
public:
    virtual ~PortListControl() = default;

    virtual void AddEntry(const std::string& text) = 0;
    // Selects from code: raises no change event. An index outside the list selects nothing.
    virtual void SelectEntry(int index) = 0;
    // Zero-based selected entry, -1 when none.
    virtual int SelectedEntry() const = 0;
    virtual int EntryCount() const = 0;
    virtual std::string EntryText(int index) const = 0;
    // Removes every entry; raises no change event.
    virtual void ClearEntries() = 0;
};
