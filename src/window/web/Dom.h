#pragma once

#include <string>

// The page's elements, by id, as the web view uses them: the only place that reaches into the
// browser's document. Positions and sizes are CSS pixels inside the window's panel.
namespace Dom {

// Appends an element (`tag`: "label", "select", "input", "button") to the panel, placed
// absolutely; classes as in the page's style sheet.
void AddControl(const std::string& tag, const std::string& id, const std::string& classes, int left,
                int top, int width, int height);
void SetText(const std::string& id, const std::string& text);
void SetAttribute(const std::string& id, const std::string& name, const std::string& value);

// A <select>: its entries and the selected one (-1: none, an empty field).
void AddOption(const std::string& id, const std::string& text);
void ClearOptions(const std::string& id);
int SelectedIndex(const std::string& id);
void SetSelectedIndex(const std::string& id, int index);

// An <input type="range">.
int RangeValue(const std::string& id);
void SetRangeValue(const std::string& id, int value);

// Width in CSS pixels of the text in the element's font.
int TextWidth(const std::string& id, const std::string& text);

void SetDocumentTitle(const std::string& title);

} // namespace Dom
