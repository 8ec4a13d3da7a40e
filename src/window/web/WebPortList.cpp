#include "window/web/WebPortList.h"

#include "window/web/Dom.h"

void WebPortList::AddEntry(const std::string& text) {
    entries_.push_back(text);
    const int selected = SelectedEntry();
    Dom::AddOption(id_, text);
    // A select picks its first option when it gets one; code that adds entries selects nothing.
    Dom::SetSelectedIndex(id_, selected);
}

void WebPortList::SelectEntry(int index) {
    // Setting the index from code raises no change event.
    Dom::SetSelectedIndex(id_, index >= 0 && index < EntryCount() ? index : -1);
}

int WebPortList::SelectedEntry() const {
    return Dom::SelectedIndex(id_);
}

std::string WebPortList::EntryText(int index) const {
    return index >= 0 && index < EntryCount() ? entries_[static_cast<std::size_t>(index)]
                                              : std::string();
}

void WebPortList::ClearEntries() {
    entries_.clear();
    Dom::ClearOptions(id_);
}
