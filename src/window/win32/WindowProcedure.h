#pragma once

#include <windows.h>

// The window procedure of each of the program's window classes, written once: the object that
// made the window (CreateWindowExW's creation parameter, a `T*`) is tied to it at WM_NCCREATE,
// which sets its `hwnd_`, and gets every later message through `T::windowMessage` until
// WM_NCDESTROY unties it (then `T::windowGone` runs). Messages to a window without its object go
// to the system's default.
template <typename T>
LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->windowGone();
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->windowMessage(message, wParam, lParam);
}
