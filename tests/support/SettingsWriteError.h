#pragma once

#include "config/DeviceSettings.h"
#include "settings/EIniFileException.h"
#include "settings/SettingsFile.h"
#include "support/PathUtf8.h"

#include <filesystem>
#include <string>

// What the window's error box would say when the settings cannot be written to `path`; empty when
// they were written.
inline std::string SettingsWriteError(const std::filesystem::path& path,
                                      const TDeviceSettings& settings) {
    try {
        WriteSettings(path, settings);
    } catch (const EIniFileException& e) {
        return e.message();
    }
    return {};
}
