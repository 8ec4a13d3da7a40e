#pragma once

#include "config/FixedList.h"

#include <string_view>

// The window as it stands before FormCreate runs: caption, size, fonts, and each control's place,
// text and starting value, in pixels at 96 dpi. Every front-end builds its window from this.
namespace MainForm {

struct Place {
    int left, top, width, height;
};
struct Font {
    std::string_view face;
    int pixels; // character height
};
struct Colour {
    int red, green, blue;
};
struct Label {
    std::string_view name, caption;
    int left, top; // sized to its caption
};
struct List {
    FixedList list;
    Place place;
    int startEntry; // -1: none
};

inline constexpr std::string_view Caption = "zerlan Settings utility";
inline constexpr int ClientWidth = 315;
inline constexpr int ClientHeight = 332;
inline constexpr Colour Background{191, 205, 219}; // the system colour of an inactive title bar
inline constexpr Font FormFont{"Tahoma", 12};
inline constexpr Font LabelFont{"MS Sans Serif", 13};

inline constexpr Label Labels[] = {
    {"Label2", "MIDI Output port:", 12, 12},
    {"Label3", "Mode: ", 12, 40},
    {"Label6", "Scanrate:", 12, 76},
    {"Label1", "Velocity curve:", 12, 136},
    {"Label5", "MIDI channel:", 12, 168},
    {"Label9", "Pot1 MIDI controller:", 12, 204},
    {"Label10", "Pot2 MIDI controller:", 12, 232},
    {"Label11", "Pot3 MIDI controller:", 12, 260},
};

// MIDIOutCombo, empty until FormCreate lists the ports.
inline constexpr Place PortList{116, 12, 189, 20};
inline constexpr std::string_view PortListHint = "Use only HARDWARE ports!";
// Its rows are drawn by the window: their height and the text's indent from the row's left edge.
inline constexpr int PortRowHeight = 14;
inline constexpr int PortTextIndent = 2;

// Rows an opened drop-down list shows before it scrolls.
inline constexpr int VisibleRows = 8;

// The mode list's field shows the first mode although no entry is selected.
inline constexpr List Lists[] = {
    {FixedList::ModeCBox, {56, 40, 249, 22}, -1}, {FixedList::RCBox, {144, 136, 161, 22}, -1},
    {FixedList::MCBox, {144, 168, 161, 22}, 0},   {FixedList::P1Box, {144, 200, 161, 22}, 0},
    {FixedList::P2Box, {144, 228, 161, 22}, 0},   {FixedList::P3Box, {144, 256, 161, 22}, 0},
};

// SRBar: 0..MaxScanrate.
inline constexpr Place ScanRateBar{4, 96, 309, 37};
inline constexpr std::string_view ScanRateBarHint =
    "Drag slider to set Scanrate,  use arrow keys or buttons for fine adjustment";

// SRLabel: right-aligned, it grows to the left from its right edge.
inline constexpr int TimingTextRight = 304;
inline constexpr int TimingTextTop = 76;
inline constexpr int TimingTextHeight = 14;
inline constexpr std::string_view StartTimingText = "...";

// SendBtn and its two captions.
inline constexpr Place SendButton{12, 296, 293, 25};
inline constexpr std::string_view SendCaption = "Send Configuration!";
inline constexpr std::string_view DoneCaption = "Done!";

// The width a label may take before it meets the control to its right on the same row (the
// client area's edge where there is none). A label sized to its text in a font scaled for a
// higher resolution, whose height the system rounds up, may be a pixel wider than this.
constexpr int LabelRoom(const Label& label) {
    int right = ClientWidth;
    const auto nearer = [&](const Place& place) {
        const bool sameRow = place.top <= label.top && label.top < place.top + place.height;
        if (sameRow && place.left > label.left && place.left < right)
            right = place.left;
    };
    nearer(PortList);
    for (const List& each : Lists)
        nearer(each.place);
    nearer(ScanRateBar);
    nearer(SendButton);
    return right - label.left;
}
static_assert(LabelRoom(Labels[0]) == PortList.left - Labels[0].left);

// Timer1, milliseconds.
inline constexpr int TimerInterval = 300;

// The keyboard's order: the mode list last although it stands near the top.
enum class Control { MIDIOutCombo, SRBar, RCBox, MCBox, P1Box, P2Box, P3Box, ModeCBox };
inline constexpr Control TabOrder[] = {Control::MIDIOutCombo, Control::SRBar,   Control::RCBox,
                                       Control::MCBox,        Control::P1Box,   Control::P2Box,
                                       Control::P3Box,        Control::ModeCBox};

// The controls' names, which every view gives its controls (the labels' are above).
constexpr std::string_view NameOf(FixedList list) {
    switch (list) {
    case FixedList::ModeCBox:
        return "ModeCBox";
    case FixedList::RCBox:
        return "RCBox";
    case FixedList::MCBox:
        return "MCBox";
    case FixedList::P1Box:
        return "P1Box";
    case FixedList::P2Box:
        return "P2Box";
    case FixedList::P3Box:
        return "P3Box";
    }
    return {};
}
constexpr std::string_view NameOf(Control control) {
    switch (control) {
    case Control::MIDIOutCombo:
        return "MIDIOutCombo";
    case Control::SRBar:
        return "SRBar";
    case Control::RCBox:
        return NameOf(FixedList::RCBox);
    case Control::MCBox:
        return NameOf(FixedList::MCBox);
    case Control::P1Box:
        return NameOf(FixedList::P1Box);
    case Control::P2Box:
        return NameOf(FixedList::P2Box);
    case Control::P3Box:
        return NameOf(FixedList::P3Box);
    case Control::ModeCBox:
        return NameOf(FixedList::ModeCBox);
    }
    return {};
}

} // namespace MainForm
