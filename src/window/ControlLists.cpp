/*
 * Builds the texts of the window's fixed lists, as a new vector at each call. Entries() maps a
 * list to one of the four builders. Since the position is the value, order and gaps carry meaning:
 * moving, inserting or dropping a text shifts the value of those after it.
 */
#include "window/ControlLists.h"

#include "config/DeviceSettings.h"

#include <array>

std::vector<std::string> ModeEntries() {
    return {"Changeover key contacts", "Parallel key contacts",
            "Changeover stop contacts (since 3.2018)"};
}

// The blank last entry takes position 8, so the list has nine positions although only curves 0 to
// 7 are named.
std::vector<std::string> CurveEntries() {
    return {"Curve 0 (Linear)",  "Curve 1 (Logarithmic)", "Curve 2 (Exponential)",
            "Curve 3 (S-type)",  "Curve 4 (N-type)",      "Curve 5 (Custom1)",
            "Curve 6 (Custom2)", "Curve 7 (Custom3)",     ""};
}

std::vector<std::string> ChannelEntries() {
    std::vector<std::string> entries;
    // The texts count from 1 but the positions from 0: channel 1 is pushed first and sits at
    // position 0, channel 16 at 15.
    for (int channel = 1; channel <= ChannelEntryCount; ++channel)
        entries.push_back(std::to_string(channel));
    return entries;
}

// The array index is the controller number, so controllers without a name need their empty
// strings: without the one at 3, the foot pedal would move from 4 to 3. A name too many does not
// compile; one too few leaves a null pointer at the end, which the loop below must not append to a
// string.
std::vector<std::string> ControllerEntries() {
    // Names of MIDI controllers 0..127; empty where the controller has no name here. The
    // spellings ("Sider", two blanks in 65) are those of the device's documentation.
    static constexpr std::array<const char*, ControllerEntryCount> names{
        "Bank select",
        "Modulation (coarse)",
        "Breath (coarse)",
        "",
        "Foot pedal (coarse)",
        "Portamento time (coarse)",
        "Data entry (coarse)",
        "Volume (coarse)",
        "Balance (coarse)",
        "",
        "Pan (coarse)",
        "Expression (coarse)",
        "Effect 1 (coarse)",
        "Effect 2 (coarse)",
        "Slider 1 (coarse)",
        "Sider 2 (coarse)",
        "Sider 3 (coarse)",
        "Sider 4 (coarse)",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "Bank select (fine)",
        "Modulation (fine)",
        "Breath (fine)",
        "",
        "Foot pedal (fine)",
        "Portamento time (fine)",
        "Data entry (fine)",
        "Volume (fine)",
        "Balance (fine)",
        "",
        "Pan (fine)",
        "Expression (fine)",
        "Effect 1 (fine)",
        "Effect 2 (fine)",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "Damper pedal on/off",
        "Portamento  on/off",
        "Sostenuto on/off",
        "Soft pedal on/off",
        "Legato pedal on/off",
        "Hold 2 pedal on/off",
        "Sound variation",
        "Sound timbre",
        "Sound release time",
        "Sound attack time",
        "Sound brightness",
        "Sound control 6",
        "Sound control 7",
        "Sound control 8",
        "Sound control 9",
        "Sound control 10",
        "General purpose button 1 on/off",
        "General purpose button 2 on/off",
        "General purpose button 3 on/off",
        "General purpose button 4 on/off",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "Effects level",
        "Tremolo level",
        "Chorus level",
        "Celeste level",
        "Phaser level",
        "Data entry +1",
        "Data entry -1",
        "NRPN fine",
        "NRPN coarse",
        "RPN fine",
        "RPN coarse",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "",
        "All sound off",
        "All controllers off",
        "Local control on/off",
        "All notes off",
        "Omni off",
        "Omni on",
        "Mono operation",
        "Poly operation",
    };
    std::vector<std::string> entries;
    // The number in front keeps entries without a name distinct: 7 gives "7:Volume (coarse)", 3
    // gives just "3:". The sum starts with a std::string, so each + joins text instead of moving a
    // pointer.
    for (std::size_t n = 0; n < names.size(); ++n)
        entries.push_back(std::to_string(n) + ':' + names[n]);
    return entries;
}

std::vector<std::string> Entries(FixedList list) {
    switch (list) {
    case FixedList::ModeCBox:
        return ModeEntries();
    case FixedList::RCBox:
        return CurveEntries();
    case FixedList::MCBox:
        return ChannelEntries();
    // The three lists offer the same controllers, each call building its own copy.
    case FixedList::P1Box:
    case FixedList::P2Box:
    case FixedList::P3Box:
        return ControllerEntries();
    }
    // Reached only for a value that no case above handles; the caller gets an empty list.
    return {};
}
