#pragma once

#include "window/WheelNotches.h"

#include <optional>
#include <windows.h>

// SRBar: the system's trackbar, 0..MaxScanrate, whose mouse wheel moves it by one position per
// notch: turned towards the user, towards MaxScanrate, as Down does. Each step reaches the window
// as the trackbar's own WM_HSCROLL.
class ScanRateBar {
public:
    // Sets the trackbar `bar` to 0..MaxScanrate, one position per step and per page, at 0; its
    // steps reach `window`.
    ScanRateBar(HWND bar, HWND window);

    int position() const;
    // Raises no notification.
    void setPosition(int position);

    // A message of the trackbar before its own handling; nothing when the trackbar is to handle
    // it as usual.
    std::optional<LRESULT> message(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND bar_;
    HWND window_;
    WheelNotches wheel_;
};
