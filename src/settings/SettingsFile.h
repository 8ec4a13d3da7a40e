#pragma once

#include "config/DeviceSettings.h"
#include "settings/SettingsLocation.h"

// The eight values of the file read, each key on its own with its default when it is missing or
// does not convert. Never fails and never touches the file.
TDeviceSettings ReadSettings(const SettingsLocation& location);

// Writes the eight keys into the file written, changing nothing else in it; all of them or none.
// A new per-user copy starts from the content of the file read, in a folder made as needed (mode
// 0700). Raises EIniFileException "Unable to write to <path of the file written>".
void WriteSettings(const SettingsLocation& location, const TDeviceSettings& settings);
