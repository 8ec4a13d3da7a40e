#include "window/win32/DropDownBehaviour.h"

#include "platform/win32/WideText.h"
#include "window/MainForm.h"
#include "window/win32/ControlText.h"

#include <commctrl.h>
#include <string_view>

DropDownBehaviour::DropDownBehaviour(HWND box, Events events)
    : box_(box)
    , editable_((GetWindowLongPtrW(box, GWL_STYLE) & 0x3) == CBS_DROPDOWN)
    , events_(std::move(events)) {}

void DropDownBehaviour::place(int left, int top, int width, int height) {
    // Moved only when it stands elsewhere: a list made in its place is not laid out again (each
    // layout moves its opened list, a window of its own, about 2 ms under wine).
    RECT placed;
    GetWindowRect(box_, &placed);
    MapWindowPoints(nullptr, GetParent(box_), reinterpret_cast<POINT*>(&placed), 2);
    if (placed.left != left || placed.top != top || placed.right - placed.left != width)
        SetWindowPos(box_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(box_, CB_SETMINVISIBLE, MainForm::VisibleRows, 0);
    // The closed list's height: the field's height is what the system lets change.
    GetWindowRect(box_, &placed);
    const LRESULT field = SendMessageW(box_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    const int difference = height - (placed.bottom - placed.top);
    if (field != CB_ERR && difference != 0)
        SendMessageW(box_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field + difference);
    // The opened list's height goes with its rows' height, given as it opens (its layout is then
    // only paid for by a list that opens), or now for a list that is open.
    fieldHeight_ = height;
    openedHeightDue_ = true;
    if (SendMessageW(box_, CB_GETDROPPEDSTATE, 0, 0))
        setOpenedHeight();
}

void DropDownBehaviour::setOpenedHeight() {
    // A drop-down list's height is that of its opened list: the field and 8 rows.
    openedHeightDue_ = false;
    const LRESULT row = SendMessageW(box_, CB_GETITEMHEIGHT, 0, 0);
    const int opened =
        fieldHeight_ + MainForm::VisibleRows * static_cast<int>(row == CB_ERR ? 0 : row) + 2;
    RECT placed;
    GetWindowRect(box_, &placed);
    SetWindowPos(box_, nullptr, 0, 0, placed.right - placed.left, opened,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DropDownBehaviour::setDroppedWidth(int pixels) {
    SendMessageW(box_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(pixels), 0);
}

void DropDownBehaviour::closeUp() {
    if (SendMessageW(box_, CB_GETDROPPEDSTATE, 0, 0))
        SendMessageW(box_, CB_SHOWDROPDOWN, FALSE, 0);
}

void DropDownBehaviour::notification(int code) {
    switch (code) {
    case CBN_DROPDOWN:
        if (openedHeightDue_) // before the system lays out the opened list
            setOpenedHeight();
        open_ = true;
        openedSelection_ = SelectedIndex(box_);
        openedText_ = WindowText(box_);
        if (events_.droppingDown)
            events_.droppingDown();
        break;
    case CBN_SELCHANGE:
        openedSelection_ = SelectedIndex(box_);
        if (events_.changedByUser)
            events_.changedByUser();
        break;
    case CBN_CLOSEUP:
        open_ = false;
        break;
    case CBN_SELENDCANCEL:
        // The open list was closed without a pick: the entry the pointer last rested on is not
        // chosen (wine leaves it selected without telling). The same comes when a closed list
        // loses the focus, which changes nothing.
        if (open_ && SelectedIndex(box_) != openedSelection_) {
            SendMessageW(box_, CB_SETCURSEL, static_cast<WPARAM>(openedSelection_), 0);
            if (editable_)
                SetWindowTextW(box_, openedText_.c_str());
        }
        break;
    case CBN_SELENDOK:
        if (events_.picked)
            events_.picked();
        break;
    default:
        break;
    }
}

std::optional<LRESULT> DropDownBehaviour::altArrow(HWND window, UINT message, WPARAM wParam,
                                                   LPARAM lParam) {
    // Alt+Up and Alt+Down open and close a list, which takes the arrow from the window system:
    // wine's then counts Alt as pressed alone, and its release would start the keyboard mode of
    // the window menu, where the next keys went. The window system is shown the arrow too, after
    // the list.
    if (message != WM_SYSKEYDOWN || (wParam != VK_UP && wParam != VK_DOWN))
        return std::nullopt;
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    DefWindowProcW(window, message, wParam, lParam);
    return result;
}

std::optional<LRESULT> DropDownBehaviour::message(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const std::optional<LRESULT> arrow = altArrow(box_, message, wParam, lParam))
        return arrow;
    if (editable_)
        return std::nullopt; // its field has the keys
    // Alt with a key other than the arrows is the window's (Alt+F4 closes it, Alt+Space opens its
    // menu): wine's drop-down list would keep them all.
    if (message == WM_SYSKEYDOWN)
        return DefWindowProcW(box_, message, wParam, lParam);
    if (message == WM_CHAR && typeAhead(static_cast<wchar_t>(wParam), GetMessageTime()))
        return 0;
    if (message == WM_KILLFOCUS)
        typing_.Reset();
    return std::nullopt;
}

bool DropDownBehaviour::typeAhead(wchar_t character, LONG time) {
    // A character of the typed beginning; surrogate halves and control characters are none.
    if (character < L' ' || (character >= 0xD800 && character <= 0xDFFF) || character == 0x7F)
        return false;
    const int before = SelectedIndex(box_);
    const int found = typing_.Type(Utf8(std::wstring_view(&character, 1)),
                                   static_cast<std::uint32_t>(time), EntryTexts(box_), before);
    if (found >= 0 && found != before) {
        SendMessageW(box_, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
        if (events_.changedByUser)
            events_.changedByUser(); // a change by the user, as a pick is
    }
    return true;
}
