#pragma once

#include "window/win32/DropDownBehaviour.h"

#include <optional>
#include <string>
#include <windows.h>

// ModeCBox: a drop-down list with a field the user can type into. A character typed at the end of
// the field completes it to the first entry that its text begins and selects that entry, the added
// rest marked so that further typing replaces it (deletions complete nothing). Only a selected
// entry is the list's value: typed text that is not an entry leaves none selected.
class ModeComboBox {
public:
    // `box` is the system's combo box with a typable field (CBS_DROPDOWN).
    explicit ModeComboBox(HWND box);
    ModeComboBox(const ModeComboBox&) = delete;
    ModeComboBox& operator=(const ModeComboBox&) = delete;

    // The edit control inside the list, whose messages go to fieldMessage; null if it has none.
    HWND field() const { return field_; }
    DropDownBehaviour& dropDown() { return dropDown_; }

    // Zero-based selected entry, -1 when none.
    int selectedEntry() const { return selected_; }
    // Selects from code; an index outside the list selects nothing and empties the field.
    void selectEntry(int index);
    // Sets the field's text from code, leaving the selection as it is.
    void setFieldText(const std::string& text);

    // One of the list's notifications (WM_COMMAND's CBN_ codes).
    void notification(int code);
    // A message of the field before its own handling; nothing when the field is to handle it as
    // usual.
    std::optional<LRESULT> fieldMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void characterTyped();
    void fieldEdited();

    // Notifications that changes made here raise are not the user's.
    class FromCode {
    public:
        explicit FromCode(ModeComboBox& box)
            : box_(box) {
            box_.fromCode_ = true;
        }
        ~FromCode() { box_.fromCode_ = false; }
        FromCode(const FromCode&) = delete;
        FromCode& operator=(const FromCode&) = delete;

    private:
        ModeComboBox& box_;
    };

    HWND box_;
    HWND field_;
    DropDownBehaviour dropDown_;
    int selected_ = -1;
    bool fromCode_ = false;
};
