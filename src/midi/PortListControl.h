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
};
