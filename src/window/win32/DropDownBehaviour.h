#pragma once

#include "window/TypeAhead.h"

#include <functional>
#include <optional>
#include <string>
#include <windows.h>

// What the window's drop-down lists do beyond the system's combo box, for one list:
// - it opens below its field with at most 8 rows and a scroll bar for the rest;
// - it opens as wide as the larger of its own width and its dropped width;
// - Alt+Up opens and closes it, as Alt+Down and F4 do;
// - in a list whose field cannot be typed into, typing the beginning of an entry selects that
//   entry (TypeAhead), a blank included, and Alt with any other key than the arrows is the
//   window's (Alt+F4, Alt+Space);
// - an opened list closed without a pick keeps the entry it had when it opened (and, with a
//   typable field, that field's text).
// The window hands it the list's notifications (notification) and, before the list's own
// handling, the messages of the list (message).
class DropDownBehaviour {
public:
    struct Events {
        std::function<void()> droppingDown;  // before the list opens
        std::function<void()> changedByUser; // each change of the selection by the user
        std::function<void()> picked;        // the user picked an entry, also the one chosen
    };

    explicit DropDownBehaviour(HWND box, Events events = {});
    DropDownBehaviour(const DropDownBehaviour&) = delete;
    DropDownBehaviour& operator=(const DropDownBehaviour&) = delete;

    // Places the closed list's field, in the window's pixels; the opened list shows 8 rows.
    void place(int left, int top, int width, int height);
    // The least width of the opened list, in pixels.
    void setDroppedWidth(int pixels);
    // Closes the opened list (as for an error box); nothing when it is closed.
    void closeUp();

    // One of the list's notifications (WM_COMMAND's CBN_ codes).
    void notification(int code);
    // A message of the list before its own handling; nothing when the list is to handle it as
    // usual.
    std::optional<LRESULT> message(UINT message, WPARAM wParam, LPARAM lParam);

    // Alt+Up and Alt+Down, which open and close a list, for `window`: the list or its field.
    // Nothing for any other message.
    static std::optional<LRESULT> altArrow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    bool typeAhead(wchar_t character, LONG time);
    void setOpenedHeight(); // the field and 8 rows of its present height

    HWND box_;
    bool editable_; // the field can be typed into
    Events events_;
    TypeAhead typing_;
    bool open_ = false;
    int openedSelection_ = -1;     // the chosen entry since the list was opened
    std::wstring openedText_;      // the field's text when it was opened
    int fieldHeight_ = 0;          // as placed, in pixels
    bool openedHeightDue_ = false; // placed since the opened list's height was last set
};
