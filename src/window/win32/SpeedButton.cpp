#include "window/win32/SpeedButton.h"

namespace {

MouseButton mouseButton(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return MouseButton::Left;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        return MouseButton::Right;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        return MouseButton::Middle;
    default:
        return MouseButton::Other;
    }
}

} // namespace

std::optional<LRESULT> SpeedButton::message(UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // a double click is two presses
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK: {
        // Shown pressed while the button is held; the send goes out as it goes down.
        SendMessageW(button_, BM_SETSTATE, TRUE, 0);
        SetCapture(button_);
        const POINTS at = MAKEPOINTS(lParam);
        pressed_(mouseButton(message), at.x, at.y);
        // The error box took the capture, and with it the release.
        if (GetCapture() != button_)
            SendMessageW(button_, BM_SETSTATE, FALSE, 0);
        return message == WM_XBUTTONDOWN || message == WM_XBUTTONDBLCLK ? TRUE : 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
        if (GetCapture() == button_)
            ReleaseCapture();
        SendMessageW(button_, BM_SETSTATE, FALSE, 0);
        return message == WM_XBUTTONUP ? TRUE : 0;
    case WM_CAPTURECHANGED:
        SendMessageW(button_, BM_SETSTATE, FALSE, 0);
        return 0;
    default:
        return std::nullopt;
    }
}
