#include "window/win32/PortComboBox.h"

#include "config/ListIndex.h"
#include "platform/win32/WideText.h"

#include <string>

namespace {

std::wstring entryText(HWND box, int index) {
    const LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == CB_ERR ? 0 : static_cast<std::size_t>(copied));
    return text;
}

} // namespace

void PortComboBox::AddEntry(const std::string& text) {
    // A list without sorting keeps its selection when an entry is added at the end.
    const std::wstring wide = Wide(text);
    SendMessageW(box_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void PortComboBox::SelectEntry(int index) {
    SendMessageW(box_, CB_SETCURSEL, static_cast<WPARAM>(IndexOrNone(index, EntryCount())), 0);
}

int PortComboBox::SelectedEntry() const {
    const LRESULT selected = SendMessageW(box_, CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? -1 : static_cast<int>(selected);
}

int PortComboBox::EntryCount() const {
    const LRESULT count = SendMessageW(box_, CB_GETCOUNT, 0, 0);
    return count == CB_ERR ? 0 : static_cast<int>(count);
}

std::string PortComboBox::EntryText(int index) const {
    return Utf8(entryText(box_, index));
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
        const std::wstring text = entryText(item.hwndItem, static_cast<int>(item.itemID));
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColor =
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT place = item.rcItem;
        place.left += indent;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SetTextColor(dc, oldColor);
        SetBkMode(dc, oldMode);
    }
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT))
        DrawFocusRect(dc, &item.rcItem);
}
