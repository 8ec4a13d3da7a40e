#include "midi/SystemMidi.h"
#include "platform/win32/WideText.h"
#include "window/ErrorBoxText.h"
#include "window/win32/ApplicationWindow.h"
#include "window/win32/MainWindow.h"
#include "window/win32/RegionalSettings.h"

#include <windows.h>
// It needs the types of windows.h.
#include <commctrl.h>
#include <exception>

namespace {

bool minimised(int showCommand) {
    return showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINIMIZED ||
           showCommand == SW_SHOWMINNOACTIVE || showCommand == SW_FORCEMINIMIZE;
}

// A program without a console says why it could not start in a box of its own.
void startFailure(const std::string& reason) {
    MessageBoxW(nullptr, Wide("The program could not start: " + reason).c_str(),
                Wide(ApplicationTitle()).c_str(), MB_OK | MB_ICONSTOP | MB_SETFOREGROUND);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    try {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                            ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        RefreshDecimalSymbol();
        const std::unique_ptr<MidiSystem> midi = OpenMidiSystem("dodoraz");
        // The taskbar entry first, so that an error box of the window's creation has its place.
        // Started minimised, the program waits there; the window is shown when the user first
        // restores it.
        ApplicationWindow application(instance);
        application.Show(minimised(showCommand));
        // Made hidden: its creation builds the port list (FormCreate).
        MainWindow window(*midi, instance, application);
        if (!minimised(showCommand))
            window.Show();
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            // The dialog keys: Tab and Shift+Tab through the controls that take the focus.
            if (!IsDialogMessageW(window.Handle(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        return 0;
    } catch (const std::exception& e) {
        startFailure(e.what());
    } catch (...) {
        startFailure("unexpected failure");
    }
    return 1;
}
