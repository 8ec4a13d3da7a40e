#pragma once

#include <string>
#include <vector>
#include <windows.h>

// The texts of the system's controls, read and set through their messages; UTF-8 where the window's
// plain rules take them.

// A window's own text (a label's caption, a list's field).
std::wstring WindowText(HWND window);
// The text of one entry of a combo box; empty for an index outside its list.
std::wstring EntryText(HWND box, int index);
// All entries of a combo box, in their order.
std::vector<std::string> EntryTexts(HWND box);
// Adds the entries at the end of a combo box's list.
void AddEntries(HWND box, const std::vector<std::string>& entries);
// A combo box's selected entry, -1 when none.
int SelectedIndex(HWND box);
