#pragma once

#include "config/FixedList.h"
#include "window/MainForm.h"

#include <string_view>

// The window's class names and its controls' identifiers, which the tests' probe reads too.
// No identifier is 1 or 2: the dialog keys (Enter, Esc) send those as commands to the window.

inline constexpr wchar_t MainWindowClass[] = L"TMainUnit";
// The owner of the main window: the program's taskbar entry, titled with the application's title.
inline constexpr wchar_t ApplicationWindowClass[] = L"TApplication";

enum ControlId : int {
    IdLabel2 = 100,
    IdMIDIOutCombo,
    IdSendBtn,
    IdLabel6,
    IdSRBar,
    IdSRLabel,
    IdLabel1,
    IdRCBox,
    IdLabel5,
    IdMCBox,
    IdLabel9,
    IdP1Box,
    IdLabel10,
    IdP2Box,
    IdLabel11,
    IdP3Box,
    IdModeCBox,
    IdLabel3,
};

struct ControlName {
    ControlId id;
    const char* name;
};

// In the order of the class's declaration.
inline constexpr ControlName ControlNames[] = {
    {IdLabel2, "Label2"},     {IdMIDIOutCombo, "MIDIOutCombo"},
    {IdSendBtn, "SendBtn"},   {IdLabel6, "Label6"},
    {IdSRBar, "SRBar"},       {IdSRLabel, "SRLabel"},
    {IdLabel1, "Label1"},     {IdRCBox, "RCBox"},
    {IdLabel5, "Label5"},     {IdMCBox, "MCBox"},
    {IdLabel9, "Label9"},     {IdP1Box, "P1Box"},
    {IdLabel10, "Label10"},   {IdP2Box, "P2Box"},
    {IdLabel11, "Label11"},   {IdP3Box, "P3Box"},
    {IdModeCBox, "ModeCBox"}, {IdLabel3, "Label3"},
};

// The control that stands for each of MainForm's.
ControlId ControlIdOf(FixedList list);
ControlId ControlIdOf(MainForm::Control control);
ControlId ControlIdOf(std::string_view name); // by its name (the labels)
// The fixed list a control is, null when it is none.
const MainForm::List* FixedListOf(int id);
bool IsLabel(int id);
bool IsList(int id); // the port list or a fixed list
