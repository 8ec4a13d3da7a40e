#pragma once

#include "config/DeviceSettings.h"

#include <filesystem>

// "zavezudoz.INI" in the directory of the running executable (not the current directory),
// worked out afresh at every call.
std::filesystem::path SettingsPath();

// The eight values of the file, each key on its own with its default when it is missing or does
// not convert. Never fails and never touches the file.
TDeviceSettings ReadSettings(const std::filesystem::path& path);

// Writes the eight keys, changing nothing else in the file; all of them or none. Raises
// EIniFileException "Unable to write to <path>".
void WriteSettings(const std::filesystem::path& path, const TDeviceSettings& settings);
