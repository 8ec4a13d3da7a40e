/*
 * Passes each port list operation on as a combo box message to one window handle, so the control
 * itself holds the entries and the selection and nothing is cached here. Text is converted to wide
 * characters on its way in and back to UTF-8 on its way out. Drawing stands apart: it uses no
 * object, works from the DRAWITEMSTRUCT alone and reads the row's text back from the control named
 * there.
 */
#include "window/win32/PortComboBox.h"

#include "config/ListIndex.h"
#include "platform/win32/WideText.h"
#include "window/win32/ControlText.h"

#include <string>

void PortComboBox::AddEntry(const std::string& text) {
    // A list without sorting keeps its selection when an entry is added at the end.
    const std::wstring wide = Wide(text);
    SendMessageW(box_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void PortComboBox::SelectEntry(int index) {
    SendMessageW(box_, CB_SETCURSEL, static_cast<WPARAM>(IndexOrNone(index, EntryCount())), 0);
}

int PortComboBox::SelectedEntry() const {
    return SelectedIndex(box_);
}

int PortComboBox::EntryCount() const {
    const LRESULT count = SendMessageW(box_, CB_GETCOUNT, 0, 0);
    // CB_ERR is -1; as 0 it makes a failed query look like an empty list, so no negative count
    // reaches IndexOrNone().
    return count == CB_ERR ? 0 : static_cast<int>(count);
}

std::string PortComboBox::EntryText(int index) const {
    return Utf8(::EntryText(box_, index));
}

void PortComboBox::ClearEntries() {
    SendMessageW(box_, CB_RESETCONTENT, 0, 0);
}

void PortComboBox::DrawEntry(const DRAWITEMSTRUCT& item, int indent) {
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    HDC dc = item.hDC;
    FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // A closed list with no selected entry shows an empty field.
    if (item.itemID != static_cast<UINT>(-1)) {
        const std::wstring text = ::EntryText(item.hwndItem, static_cast<int>(item.itemID));
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColor =
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT place = item.rcItem;
        place.left += indent;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        // The device context is lent by the control, so its text colour and background mode go
        // back as they were.
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
    }
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT))
        DrawFocusRect(dc, &item.rcItem);
}
