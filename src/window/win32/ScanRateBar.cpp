#include "window/win32/ScanRateBar.h"

#include "config/DeviceSettings.h"

#include <commctrl.h>

int ScanRateBar::position() const {
    return static_cast<int>(SendMessageW(bar_, TBM_GETPOS, 0, 0));
}

void ScanRateBar::setPosition(int position) {
    SendMessageW(bar_, TBM_SETPOS, TRUE, position);
}

std::optional<LRESULT> ScanRateBar::message(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_MOUSEWHEEL)
        return std::nullopt;
    wheel_ += GET_WHEEL_DELTA_WPARAM(wParam);
    while (wheel_ <= -WHEEL_DELTA || wheel_ >= WHEEL_DELTA) {
        const bool down = wheel_ < 0;
        wheel_ += down ? WHEEL_DELTA : -WHEEL_DELTA;
        const int next = position() + (down ? 1 : -1);
        if (next < 0 || next > MaxScanrate)
            continue;
        setPosition(next);
        SendMessageW(window_, WM_HSCROLL, MAKEWPARAM(down ? TB_LINEDOWN : TB_LINEUP, 0),
                     reinterpret_cast<LPARAM>(bar_));
    }
    return 0;
}
