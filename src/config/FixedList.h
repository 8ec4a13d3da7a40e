#pragma once

// The window's lists besides the port list, by the names of their controls.
enum class FixedList {
    ModeCBox, // scan matrix mode, ModeEntries()
    RCBox,    // velocity curve, CurveEntries()
    MCBox,    // MIDI channel, ChannelEntries()
    P1Box,    // pot 1 controller, ControllerEntries()
    P2Box,
    P3Box,
};
