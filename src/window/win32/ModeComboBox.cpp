/*
 * Keeps the value in selected_, updated by three routes: the callback given to dropDown_ reads the
 * list's selection, fieldEdited matches the field's text, and selectEntry sets it from code.
 * Printable characters go through fieldMessage to characterTyped, which may complete the text
 * before fieldEdited matches it. While a FromCode guard lives, notification drops what arrives.
 */
#include "window/win32/ModeComboBox.h"

#include "config/ListIndex.h"
#include "platform/win32/WideText.h"
#include "window/EntryCompletion.h"
#include "window/win32/ControlText.h"

#include <commctrl.h>
#include <vector>

ModeComboBox::ModeComboBox(HWND box)
    : box_(box)
    , field_(FindWindowExW(box, nullptr, WC_EDITW, nullptr))
    , dropDown_(box, {{}, [this] { selected_ = SelectedIndex(box_); }, {}}) {}

void ModeComboBox::selectEntry(int index) {
    const int entry = IndexOrNone(index, static_cast<int>(SendMessageW(box_, CB_GETCOUNT, 0, 0)));
    {
        const FromCode guard(*this);
        SendMessageW(box_, CB_SETCURSEL, static_cast<WPARAM>(entry), 0); // -1 empties the field
    }
    // Stored by hand, since CB_SETCURSEL raises no CBN_SELCHANGE.
    selected_ = entry;
}

void ModeComboBox::setFieldText(const std::string& text) {
    // Unguarded, an edit notification would reach fieldEdited and replace selected_.
    const FromCode guard(*this);
    SetWindowTextW(box_, Wide(text).c_str());
}

void ModeComboBox::notification(int code) {
    if (fromCode_)
        return;
    if (code == CBN_EDITCHANGE) {
        fieldEdited();
    } else if (code == CBN_SELENDCANCEL) {
        const FromCode guard(*this); // the list puts back its entry and text
        dropDown_.notification(code);
    } else {
        dropDown_.notification(code);
    }
}

std::optional<LRESULT> ModeComboBox::fieldMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const std::optional<LRESULT> arrow =
            DropDownBehaviour::altArrow(field_, message, wParam, lParam))
        return arrow;
    // Backspace also arrives as WM_CHAR, with code 8, so this test keeps it from completing the
    // text again.
    if (message != WM_CHAR || wParam < L' ' || wParam == 0x7F)
        return std::nullopt;
    // The field takes the character first, so that characterTyped reads text that includes it.
    const LRESULT result = DefSubclassProc(field_, message, wParam, lParam);
    characterTyped();
    return result;
}

// A character typed into the field: it completes the field to the first entry that its text
// begins, the added rest marked.
void ModeComboBox::characterTyped() {
    const std::wstring text = WindowText(box_);
    const DWORD marked = static_cast<DWORD>(SendMessageW(box_, CB_GETEDITSEL, 0, 0));
    const bool caretAtEnd = LOWORD(marked) == HIWORD(marked) && HIWORD(marked) == text.size();
    const std::vector<std::string> modes = EntryTexts(box_);
    const int entry = CompletionEntry(modes, Utf8(text), true, caretAtEnd);
    if (entry >= 0) {
        const FromCode guard(*this);
        SendMessageW(box_, CB_SETCURSEL, static_cast<WPARAM>(entry), 0);
        // With "a" typed and "abc" selected, this marks from 1 to the end, "bc".
        SendMessageW(box_, CB_SETEDITSEL, 0, MAKELPARAM(text.size(), -1));
    }
    // Needed after a completion too, as the guard silenced its notifications.
    fieldEdited();
}

// The field's text decides the value: the entry it spells, or none.
void ModeComboBox::fieldEdited() {
    selected_ = EntryOfText(EntryTexts(box_), Utf8(WindowText(box_)));
}
