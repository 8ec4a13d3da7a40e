/*
 * Sets up a trackbar and turns wheel movement into single steps of it. The raw delta goes through
 * wheel_, which answers in notches; each notch moves the bar by one and is then reported to the
 * window.
 */
#include "window/win32/ScanRateBar.h"

#include "config/DeviceSettings.h"

#include <commctrl.h>
#include <cstdlib>

ScanRateBar::ScanRateBar(HWND bar, HWND window)
    : bar_(bar)
    , window_(window) {
    SendMessageW(bar_, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageW(bar_, TBM_SETRANGEMAX, FALSE, MaxScanrate);
    SendMessageW(bar_, TBM_SETLINESIZE, 0, 1);
    SendMessageW(bar_, TBM_SETPAGESIZE, 0, 1);
    SendMessageW(bar_, TBM_SETPOS, TRUE, 0);
}

int ScanRateBar::position() const {
    return static_cast<int>(SendMessageW(bar_, TBM_GETPOS, 0, 0));
}

void ScanRateBar::setPosition(int position) {
    SendMessageW(bar_, TBM_SETPOS, TRUE, position);
}

std::optional<LRESULT> ScanRateBar::message(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_MOUSEWHEEL)
        return std::nullopt;
    const int notches = wheel_.Turn(GET_WHEEL_DELTA_WPARAM(wParam));
    const bool down = notches < 0; // turned towards the user: towards MaxScanrate
    // One step and one message per notch. From MaxScanrate - 1, three notches down move the bar
    // once; the other two passes would leave the range and send nothing.
    for (int i = 0; i < std::abs(notches); ++i) {
        const int next = position() + (down ? 1 : -1);
        if (next < 0 || next > MaxScanrate)
            continue;
        setPosition(next);
        SendMessageW(window_, WM_HSCROLL, MAKEWPARAM(down ? TB_LINEDOWN : TB_LINEUP, 0),
                     reinterpret_cast<LPARAM>(bar_));
    }
    return 0;
}
