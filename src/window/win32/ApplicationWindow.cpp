#include "window/win32/ApplicationWindow.h"

#include "platform/win32/WideText.h"
#include "window/ErrorBoxText.h"
#include "window/win32/ControlIds.h"
#include "window/win32/WindowError.h"
#include "window/win32/WindowProcedure.h"

ApplicationWindow::ApplicationWindow(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure<ApplicationWindow>;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = ApplicationWindowClass;
    if (!RegisterClassExW(&windowClass))
        throw WindowError("The program's window class could not be registered");
    // Of no size, in the middle of the screen, where minimising and restoring animate.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    hwnd_ = CreateWindowExW(0, ApplicationWindowClass, Wide(ApplicationTitle()).c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            x, y, 0, 0, nullptr, nullptr, instance, this);
    if (!hwnd_)
        throw WindowError("The program's window could not be created");
}

ApplicationWindow::~ApplicationWindow() {
    if (hwnd_)
        DestroyWindow(hwnd_);
}

void ApplicationWindow::SetIcons(HICON big, HICON small) {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void ApplicationWindow::Show(bool minimised) {
    ShowWindow(hwnd_, minimised ? SW_SHOWMINNOACTIVE : SW_SHOWNORMAL);
}

void ApplicationWindow::Minimise() {
    SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

LRESULT ApplicationWindow::windowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSCOMMAND:
        // The system hides the windows it owns as it minimises; wine does not, so they are
        // hidden here first.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && events_.minimising)
            events_.minimising();
        if ((wParam & 0xFFF0) == SC_RESTORE) {
            // Restoring shows the windows it owns again; the first restore shows the main window.
            // Only a restore that took place: a disabled entry (an error box of the program is
            // open) stays minimised.
            const bool wasMinimised = IsIconic(hwnd_);
            DefWindowProcW(hwnd_, message, wParam, lParam);
            if (wasMinimised && !IsIconic(hwnd_) && events_.restored)
                events_.restored();
            return 0;
        }
        break;
    case WM_CLOSE:
        if (events_.close)
            events_.close();
        return 0;
    case WM_SETFOCUS: {
        // Activated through its taskbar entry: the window it owns that was last active takes over
        // (the main window, or the error box shown over it).
        HWND popup = GetLastActivePopup(hwnd_);
        if (popup != hwnd_ && IsWindowVisible(popup) && IsWindowEnabled(popup))
            SetActiveWindow(popup);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}
