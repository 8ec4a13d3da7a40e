/*
 * Wraps the Win32 calls for control texts and combo box entries. Both readers size a buffer from
 * the reported length and then cut it to what was really copied, and a failed call becomes an
 * empty text, an empty list or -1.
 */
#include "window/win32/ControlText.h"

#include "platform/win32/WideText.h"

std::wstring WindowText(HWND window) {
    // One place more for the terminating null: a text of 4 characters gets 5, and the resize to
    // the returned 4 drops the null again.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring EntryText(HWND box, int index) {
    const LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // CB_ERR is -1, which plus one would make an empty buffer for the next message to write into.
    if (length == CB_ERR)
        return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == CB_ERR ? 0 : static_cast<std::size_t>(copied));
    return text;
}

std::vector<std::string> EntryTexts(HWND box) {
    const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    std::vector<std::string> list;
    // A count of CB_ERR, being negative, runs no pass and leaves the list empty.
    for (LRESULT i = 0; i < count; ++i)
        list.push_back(Utf8(EntryText(box, static_cast<int>(i))));
    return list;
}

void AddEntries(HWND box, const std::vector<std::string>& entries) {
    // Without redrawing, the list updates its scroll bar once at the end rather than at each entry
    // (under wine about 10 us an entry: a millisecond for the 128 controller numbers).
    SendMessageW(box, WM_SETREDRAW, FALSE, 0);
    for (const std::string& entry : entries) {
        // Held in a variable so that the pointer stays valid until the send returns.
        const std::wstring text = Wide(entry);
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(box, WM_SETREDRAW, TRUE, 0);
}

int SelectedIndex(HWND box) {
    const LRESULT selected = SendMessageW(box, CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? -1 : static_cast<int>(selected);
}
