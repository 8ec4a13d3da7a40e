#pragma once

#include "config/DeviceSettings.h"

// A settings file as the window stores it, its values, and what `dodoraz show` prints for it on
// every system, before the line that names the file (with a full stop as the decimal symbol).
inline constexpr char StoredSettingsText[] =
    "[MIDI I/O]\nMIDIOutIDX=1\n[Settings]\nScanmatrix Type=2\nScanrate=11103\n"
    "Response Curve=5\nMIDI Channel=3\nPot1 Controller=20\nPot2 Controller=21\n"
    "Pot3 Controller=22\n";
inline constexpr TDeviceSettings StoredSettingsValues{1, 2, 11103, 5, 3, 20, 21, 22};
inline constexpr char ShownForStored[] =
    "F0 00 21 7F 12 00 02 29 20 05 03 00 14 15 16 00 F7\n2560.00 uS / 390.63 Hz\n";
