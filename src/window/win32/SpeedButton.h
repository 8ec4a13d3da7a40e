#pragma once

#include "window/MouseButton.h"

#include <functional>
#include <optional>
#include <windows.h>

// SendBtn: the system's push button, made to act as a button that never takes the keyboard focus:
// any mouse button presses it as it goes down, and it shows pressed while the button is held.
class SpeedButton {
public:
    // Runs at each press, with the mouse button and the pointer's place in the button.
    using Pressed = std::function<void(MouseButton button, int x, int y)>;

    SpeedButton(HWND button, Pressed pressed)
        : button_(button)
        , pressed_(std::move(pressed)) {}

    // A message of the button before its own handling; nothing when the button is to handle it as
    // usual.
    std::optional<LRESULT> message(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND button_;
    Pressed pressed_;
};
