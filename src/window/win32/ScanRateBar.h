#pragma once

#include <optional>
#include <windows.h>

// SRBar: the system's trackbar, 0..MaxScanrate, whose mouse wheel moves it by one position per
// notch: turned towards the user, towards MaxScanrate, as Down does. Each step reaches the window
// as the trackbar's own WM_HSCROLL.
class ScanRateBar {
public:
    ScanRateBar(HWND bar, HWND window)
        : bar_(bar)
        , window_(window) {}

    int position() const;
    // Raises no notification.
    void setPosition(int position);

    // A message of the trackbar before its own handling; nothing when the trackbar is to handle
    // it as usual.
    std::optional<LRESULT> message(UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND bar_;
    HWND window_;
    int wheel_ = 0; // wheel turns not yet a whole notch, in the system's units
};
