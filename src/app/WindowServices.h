#pragma once

#include <QString>
#include <filesystem>
#include <functional>

// What the window asks of the system besides MIDI; tests put their own in place.
struct WindowServices {
    std::function<void(int milliseconds)> sleep;           // pauses the window's thread
    std::function<void()> beep;                            // the user's default beep
    std::function<void(const QString& message)> showError; // the one error path to the user
    std::function<std::filesystem::path()> settingsPath;   // the settings file, asked at every use

    // The real ones: the thread's sleep, the system bell, the modal error box, the file beside the
    // executable.
    static WindowServices System();
};
