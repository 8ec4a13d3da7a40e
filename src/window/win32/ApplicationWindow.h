#pragma once

#include <functional>
#include <windows.h>

// The program's taskbar entry: an unowned window of no size, titled with the application's title,
// that owns the main window. Minimising the program minimises it and hides the main window;
// restoring it from the taskbar shows the main window again, and closing it closes the main window.
class ApplicationWindow {
public:
    struct Events {
        std::function<void()> minimising; // the program is about to be minimised
        std::function<void()> restored;   // the user restored the program (also the first time)
        std::function<void()> close;      // the taskbar entry's close command
    };

    explicit ApplicationWindow(HINSTANCE instance);
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    HWND Handle() const { return hwnd_; }
    void SetEvents(Events events) { events_ = std::move(events); }
    void SetIcons(HICON big, HICON small);
    // Shows the taskbar entry, minimised or not.
    void Show(bool minimised);
    // Minimises the program, as the taskbar entry's Minimise does.
    void Minimise();
    bool Minimised() const { return IsIconic(hwnd_) != FALSE; }

private:
    template <typename T> friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void windowGone() { hwnd_ = nullptr; }

    HWND hwnd_ = nullptr;
    Events events_;
};
