#pragma once

#include "settings/SettingsLocation.h"

#include <QString>
#include <functional>

// What the window asks of the system besides MIDI; tests put their own in place.
struct SystemFunctions {
    std::function<void(int milliseconds)> sleep;           // pauses the window's thread
    std::function<void()> beep;                            // the user's default beep
    std::function<void(const QString& message)> showError; // the one error path to the user
    std::function<SettingsLocation()> settingsPath;        // the settings file, asked at every use

    // The real ones: the thread's sleep, the system bell, the modal error box, the file beside the
    // executable or the user's own copy.
    static SystemFunctions System();
};
