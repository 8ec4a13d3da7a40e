#pragma once

#include "config/DeviceSettings.h"
#include "settings/SettingsLocation.h"

// The eight values of the file read, each key on its own with its default when it is missing or
// does not convert. Never fails and never touches the file.
TDeviceSettings ReadSettings(const SettingsLocation& location);

// The values as the window's controls take them from the file, for the window and the command
// line alike: a number that names no entry of its list gives -1 (mode 0..2, curve 0..8, channel
// 0..15, pot controllers 0..127), the scan rate is clamped to the slider's 0..16383, and the port
// entry stays as read (the port list decides).
TDeviceSettings ControlValues(const TDeviceSettings& stored);

// Writes the eight keys into the file written, changing nothing else in it; all of them or none.
// A new per-user copy starts from the content of the file read, in a folder made as needed, open
// to this user alone (mode 0700 on POSIX systems; on Windows by the access list of the user's
// profile). Raises EIniFileException "Unable to write to <path of the file written>".
void WriteSettings(const SettingsLocation& location, const TDeviceSettings& settings);
