#pragma once

#include "midi/PortListControl.h"

#include <windows.h>

// MIDIOutCombo as the port operations see it: a drop-down list whose field cannot be typed into
// and whose entries the window draws (DrawEntry), all rows of one height. Selections made here
// raise no change notification.
class PortComboBox final : public PortListControl {
public:
    explicit PortComboBox(HWND box)
        : box_(box) {}

    void AddEntry(const std::string& text) override;
    void SelectEntry(int index) override;
    int SelectedEntry() const override;
    int EntryCount() const override;
    std::string EntryText(int index) const override;
    void ClearEntries() override;

    // Draws one row of the list, or the closed list's field: the entry's text `indent` pixels
    // from the row's left edge, the selected row in the system's highlight colours.
    static void DrawEntry(const DRAWITEMSTRUCT& item, int indent);

private:
    HWND box_;
};
