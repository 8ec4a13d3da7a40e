// Reads the utility's window under test with the system's own messages, as lines of text, and
// acts on it where input events cannot reach. A console program run on the window's desktop.
//   probe DESKTOP COMMAND [ARGUMENTS...]
// DESKTOP is the name of the wine desktop the window lives on ("-" for the thread's own).
// Commands:
//   wait-window MS      waits until the main window is visible (at most MS milliseconds)
//   wait-gone MS        waits until the program's windows are gone
//   dump                the window, its focus and every control, one line each
//   center NAME         the screen position of a control's centre: "X Y"
//   watch NAME MS       the texts a control shows during MS milliseconds, each change a line
//   entries NAME        the entries of a list, one line each
//   tooltip MS          the text of the tool tip shown within MS milliseconds
//   textsize FACE PIXELS CHARSET TEXT   the size of a text in that font: "WxH"
//   midi-error CODE     the system's text for a MIDI error code
//   kill                ends the program at once
//   close-app           the taskbar entry's Close
//   close-all           asks every top-level window of the program to close (WM_CLOSE), as the
//                       system's task list does when it ends a program
//   dropped NAME        whether a list is open, and the place and rows of its opened list
//   wait-box MS         waits for the program's message box and for it to become active; prints
//                       its title, text, icon and buttons ("box inactive" when it stays inactive)
//   box-ok              presses the message box's OK button
//   boxes               every message box of the program shown now, a line each ("boxes N" first),
//                       then the main window's and the taskbar entry's state ("main ...")
//   close               asks the window to close, as the window menu's Close does
//   end-session         tells the window that the user's session ends
//   minimise | restore  the window menu's Minimise, the taskbar entry's Restore
//   minimise-app        the taskbar entry's Minimise
//   post-app N          posts the message WM_APP with the number N to the main window
//   setting-change AREA announces a change of the system's settings (WM_SETTINGCHANGE, such as
//                       "intl" for the regional settings) to every top-level window
//   shot FILE           the whole screen as a 24-bit BMP picture
#include "platform/win32/WideText.h"
#include "window/win32/ControlIds.h"

#include <windows.h>
// These need the types of windows.h.
#include <commctrl.h>
#include <mmsystem.h>

// Only messages that wine carries to another process may be sent to the program: those whose
// arguments are plain numbers, and the text messages (WM_GETTEXT, CB_GETLBTEXT, WM_SETTINGCHANGE)
// that wine copies.

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <thread>
#include <vector>

namespace {

void line(const std::string& text) {
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const std::string& text) {
    line("probe: " + text);
    std::exit(1);
}

// Asked with WM_GETTEXT: for another program's window the system's own call gives only the
// caption it keeps, not a drop-down list's field. One message with room to spare: a length asked
// first may belong to an earlier text by the time the text is asked.
std::string text(HWND window) {
    std::wstring buffer(4096, L'\0');
    const LRESULT copied =
        SendMessageW(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<std::size_t>(copied < 0 ? 0 : copied));
    return Utf8(buffer);
}

std::string className(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return Utf8(name);
}

std::string rectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

HWND mainWindow() {
    return FindWindowW(MainWindowClass, nullptr);
}

HWND applicationWindow() {
    return FindWindowW(ApplicationWindowClass, nullptr);
}

// A control's place in the main window's client area.
RECT clientPlace(HWND main, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, main, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

const char* controlName(int id) {
    for (const ControlName& c : ControlNames)
        if (c.id == id)
            return c.name;
    return nullptr;
}

HWND controlByName(HWND main, const std::string& name) {
    for (const ControlName& c : ControlNames)
        if (name == c.name)
            return GetDlgItem(main, c.id);
    fail("no control named " + name);
}

std::string listEntry(HWND box, int index) {
    const LRESULT length = SendMessageW(box, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == CB_ERR)
        return "";
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(copied == CB_ERR ? 0 : static_cast<std::size_t>(copied));
    return Utf8(buffer);
}

// The control that has the keyboard focus: the main window's child holding it.
std::string focusName(HWND main) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info) || !info.hwndFocus)
        return "none";
    HWND focus = info.hwndFocus;
    while (focus && GetParent(focus) != main)
        focus = GetParent(focus);
    if (!focus)
        return "outside";
    const char* name = controlName(GetDlgCtrlID(focus));
    return name ? name : "unknown";
}

void dump() {
    HWND main = mainWindow();
    if (!main)
        fail("no main window");
    RECT window, client;
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(main, GWL_EXSTYLE);
    line("window caption=\"" + text(main) + "\" rect=" + rectText(window) +
         " client=" + std::to_string(client.right) + "x" + std::to_string(client.bottom) +
         " visible=" + std::to_string(IsWindowVisible(main) != 0) +
         " topmost=" + std::to_string((exStyle & WS_EX_TOPMOST) != 0) +
         " sizable=" + std::to_string((style & WS_THICKFRAME) != 0) +
         " maximizebox=" + std::to_string((style & WS_MAXIMIZEBOX) != 0) +
         " minimizebox=" + std::to_string((style & WS_MINIMIZEBOX) != 0) +
         " sysmenu=" + std::to_string((style & WS_SYSMENU) != 0) +
         " dpi=" + std::to_string(GetDpiForWindow(main)) +
         " screen=" + std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" +
         std::to_string(GetSystemMetrics(SM_CYSCREEN)));
    HWND owner = GetWindow(main, GW_OWNER);
    line("application title=\"" + (owner ? text(owner) : std::string()) +
         "\" class=" + (owner ? className(owner) : std::string("none")) +
         " iconic=" + std::to_string(owner && IsIconic(owner)));
    line("focus " + focusName(main));
    // The controls in the order of the window's children, which is the order of the tab stops.
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const char* name = controlName(GetDlgCtrlID(child));
        if (!name)
            continue;
        const LONG_PTR childStyle = GetWindowLongPtrW(child, GWL_STYLE);
        std::string out = std::string("control ") + name + " class=" + className(child) +
                          " rect=" + rectText(clientPlace(main, child)) +
                          " tabstop=" + std::to_string((childStyle & WS_TABSTOP) != 0) +
                          " text=\"" + text(child) + "\"";
        const std::string kind = className(child);
        if (kind == "ComboBox") {
            const LRESULT selected = SendMessageW(child, CB_GETCURSEL, 0, 0);
            out +=
                " count=" + std::to_string(SendMessageW(child, CB_GETCOUNT, 0, 0)) +
                " selected=" + std::to_string(selected) + " entry=\"" +
                (selected >= 0 ? listEntry(child, static_cast<int>(selected)) : "") + "\"" +
                " row=" + std::to_string(SendMessageW(child, CB_GETITEMHEIGHT, 0, 0)) + " field=" +
                std::to_string(SendMessageW(child, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0)) +
                " minvisible=" + std::to_string(SendMessageW(child, CB_GETMINVISIBLE, 0, 0)) +
                " droppedwidth=" + std::to_string(SendMessageW(child, CB_GETDROPPEDWIDTH, 0, 0)) +
                " style=" + std::to_string(childStyle & 0xF) +
                " ownerdraw=" + std::to_string((childStyle & CBS_OWNERDRAWFIXED) != 0);
            if ((childStyle & 0xF) == CBS_DROPDOWN) {
                const DWORD marked = static_cast<DWORD>(SendMessageW(child, CB_GETEDITSEL, 0, 0));
                out += " marked=" + std::to_string(LOWORD(marked)) + "-" +
                       std::to_string(HIWORD(marked));
            }
        } else if (kind == "msctls_trackbar32") {
            out += " position=" + std::to_string(SendMessageW(child, TBM_GETPOS, 0, 0)) +
                   " min=" + std::to_string(SendMessageW(child, TBM_GETRANGEMIN, 0, 0)) +
                   " max=" + std::to_string(SendMessageW(child, TBM_GETRANGEMAX, 0, 0)) +
                   " line=" + std::to_string(SendMessageW(child, TBM_GETLINESIZE, 0, 0)) +
                   " page=" + std::to_string(SendMessageW(child, TBM_GETPAGESIZE, 0, 0)) +
                   " ticks=" + std::to_string(SendMessageW(child, TBM_GETNUMTICS, 0, 0));
        } else if (kind == "Button") {
            out += " pushed=" +
                   std::to_string((SendMessageW(child, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0);
        }
        line(out);
    }
}

void entries(const std::string& name) {
    HWND box = controlByName(mainWindow(), name);
    const LRESULT count = SendMessageW(box, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
        line(listEntry(box, static_cast<int>(i)));
}

// A window of the program, of the system's class `windowClass`, that is shown now.
HWND shownWindowOfClass(DWORD process, const char* windowClass) {
    struct Search {
        DWORD process;
        const char* windowClass;
        HWND found;
    } search{process, windowClass, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s->process && IsWindowVisible(window) &&
                className(window) == s->windowClass) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The opened list of a drop-down list, shown while the list is open. (GetComboBoxInfo would hand
// the program a pointer of this process: wine does not carry that message across processes.)
HWND openedList(DWORD process) {
    return shownWindowOfClass(process, "ComboLBox");
}

// A tool tip of the program that is shown now.
HWND shownTooltip(DWORD process) {
    return shownWindowOfClass(process, "tooltips_class32");
}

void dropped(const std::string& name) {
    HWND main = mainWindow();
    HWND box = controlByName(main, name);
    const bool open = SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0) != 0;
    DWORD process = 0;
    GetWindowThreadProcessId(main, &process);
    HWND list = open ? openedList(process) : nullptr;
    RECT place{}, inside{};
    if (list) {
        GetWindowRect(list, &place);
        GetClientRect(list, &inside);
    }
    const LRESULT row = SendMessageW(box, CB_GETITEMHEIGHT, 0, 0);
    line("dropped=" + std::to_string(open) + " list=" + rectText(place) +
         " rows=" + std::to_string(row > 0 ? inside.bottom / row : 0) +
         " top=" + std::to_string(list ? SendMessageW(list, LB_GETTOPINDEX, 0, 0) : -1));
}

// Every top-level window of the program, hidden ones and message boxes included.
std::vector<HWND> programWindows() {
    struct Search {
        DWORD process;
        std::vector<HWND> found;
    } search{0, {}};
    HWND main = mainWindow();
    HWND app = applicationWindow();
    if (!main && !app)
        return {};
    GetWindowThreadProcessId(main ? main : app, &search.process);
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == s->process)
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Every message box of the program that is shown now, in the system's order of windows.
std::vector<HWND> messageBoxes() {
    std::vector<HWND> boxes;
    for (HWND window : programWindows())
        if (IsWindowVisible(window) && className(window) == "#32770")
            boxes.push_back(window);
    return boxes;
}

// The message box the program shows: a dialog of the system's class owned by one of its windows.
HWND messageBox() {
    const std::vector<HWND> boxes = messageBoxes();
    return boxes.empty() ? nullptr : boxes.front();
}

void describeBox(HWND box) {
    std::string message;
    bool icon = false;
    std::vector<std::string> buttons;
    std::string okAt; // the screen position of the last button's centre
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string kind = className(child);
        const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
        if (kind == "Static" && (style & SS_TYPEMASK) == SS_ICON)
            icon = true;
        else if (kind == "Static" && GetDlgCtrlID(child) == 0xFFFF)
            message = text(child);
        else if (kind == "Button" && IsWindowVisible(child)) {
            buttons.push_back(text(child));
            RECT r;
            GetWindowRect(child, &r);
            okAt = std::to_string((r.left + r.right) / 2) + " " +
                   std::to_string((r.top + r.bottom) / 2);
        }
    }
    HWND owner = GetWindow(box, GW_OWNER);
    char handle[32];
    std::snprintf(handle, sizeof handle, "%p", static_cast<void*>(box));
    line(std::string("box handle=") + handle);
    line("box title=\"" + text(box) + "\"");
    line("box text=\"" + message + "\"");
    line("box icon=" + std::to_string(icon));
    std::string all;
    for (const std::string& b : buttons)
        all += (all.empty() ? "" : ",") + b;
    line("box buttons=" + all);
    line("box button at " + okAt);
    line("box owner=" + (owner ? className(owner) : std::string("none")));
}

template <typename Ready> bool waitFor(int milliseconds, Ready ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void shot(const std::string& file) {
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as the file wants
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const DWORD stride = static_cast<DWORD>((width * 3 + 3) & ~3);
    const DWORD imageSize = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42; // "BM"
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + imageSize;
    FILE* out = _wfopen(Wide(file).c_str(), L"wb");
    if (!out)
        fail("cannot write " + file);
    std::fwrite(&header, sizeof header, 1, out);
    std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
    std::fwrite(bits, 1, imageSize, out);
    std::fclose(out);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    line("shot " + file);
}

int number(const char* text) {
    return std::atoi(text);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY); // lines end in "\n" alone
    // Places and sizes in the window's own pixels: a probe unaware of the resolution would read
    // them scaled back to 96 dpi when the system's resolution is higher.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (argc < 3)
        fail("usage: probe DESKTOP COMMAND [ARGUMENTS...]");
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8(argv[i]));
    const std::string& command = args[1];
    if (args[0] != "-") {
        // The desktop comes with the program's start and goes with its end.
        HDESK desktop = nullptr;
        const bool waits = command == "wait-window" || command == "wait-box";
        const int patience = waits && args.size() > 2 ? number(args[2].c_str()) : 0;
        waitFor(patience, [&] { return (desktop = OpenDesktopW(argv[1], 0, FALSE, GENERIC_ALL)); });
        if (!desktop && command == "wait-gone") {
            line("windows gone");
            return 0;
        }
        if (!desktop || !SetThreadDesktop(desktop))
            fail("cannot use the desktop " + args[0]);
    }
    const auto argument = [&](std::size_t i) -> const std::string& {
        if (args.size() <= i)
            fail(command + " needs more arguments");
        return args[i];
    };
    if (command == "wait-window") {
        if (!waitFor(number(argument(2).c_str()),
                     [] { return mainWindow() && IsWindowVisible(mainWindow()); }))
            fail("the main window did not appear");
        line("window ready");
    } else if (command == "wait-gone") {
        if (!waitFor(number(argument(2).c_str()),
                     [] { return !mainWindow() && !applicationWindow(); }))
            fail("the program's windows are still there");
        line("windows gone");
    } else if (command == "dump") {
        dump();
    } else if (command == "center") {
        RECT r;
        GetWindowRect(controlByName(mainWindow(), argument(2)), &r);
        line(std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2));
    } else if (command == "watch") {
        // Each text the control shows during the time, the first one included.
        HWND control = controlByName(mainWindow(), argument(2));
        std::string shown = text(control);
        line("text=\"" + shown + "\"");
        waitFor(number(argument(3).c_str()), [&] {
            const std::string now = text(control);
            if (now != shown)
                line("text=\"" + (shown = now) + "\"");
            return false;
        });
    } else if (command == "textsize") {
        // The size a text takes in a font: FACE PIXELS CHARSET TEXT.
        HFONT font = CreateFontW(-number(argument(3).c_str()), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                 FALSE, static_cast<BYTE>(number(argument(4).c_str())),
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, Wide(argument(2)).c_str());
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        const std::wstring measured = Wide(argument(5));
        SIZE size{};
        GetTextExtentPoint32W(dc, measured.c_str(), static_cast<int>(measured.size()), &size);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(font);
        line(std::to_string(size.cx) + "x" + std::to_string(size.cy));
    } else if (command == "midi-error") {
        wchar_t message[MAXERRORLENGTH] = {};
        midiOutGetErrorTextW(static_cast<MMRESULT>(number(argument(2).c_str())), message,
                             MAXERRORLENGTH);
        line(Utf8(message));
    } else if (command == "kill") {
        HWND window = mainWindow() ? mainWindow() : applicationWindow();
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        HANDLE handle = process ? OpenProcess(PROCESS_TERMINATE, FALSE, process) : nullptr;
        if (!handle || !TerminateProcess(handle, 9))
            fail("cannot end the program");
        CloseHandle(handle);
        line("killed");
    } else if (command == "close-app") {
        PostMessageW(applicationWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
        line("close asked of the taskbar entry");
    } else if (command == "close-all") {
        const std::vector<HWND> windows = programWindows();
        if (windows.empty())
            fail("no window of the program");
        for (HWND window : windows)
            PostMessageW(window, WM_CLOSE, 0, 0);
        line("close asked of " + std::to_string(windows.size()) + " windows");
    } else if (command == "tooltip") {
        // The text of the tool tip that shows within MS milliseconds.
        DWORD process = 0;
        GetWindowThreadProcessId(mainWindow(), &process);
        HWND tip = nullptr;
        if (!waitFor(number(argument(2).c_str()),
                     [&] { return (tip = shownTooltip(process)) != nullptr; }))
            fail("no tool tip appeared");
        line("tooltip=\"" + text(tip) + "\"");
    } else if (command == "entries") {
        entries(argument(2));
    } else if (command == "dropped") {
        dropped(argument(2));
    } else if (command == "wait-box") {
        // Shown, and active with the keyboard focus inside, ready for the user's Enter.
        HWND box = nullptr;
        const auto active = [](HWND window) {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return GetForegroundWindow() == window &&
                   GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) &&
                   info.hwndFocus && (info.hwndFocus == window || IsChild(window, info.hwndFocus));
        };
        if (!waitFor(number(argument(2).c_str()), [&] { return (box = messageBox()) != nullptr; }))
            fail("no message box appeared");
        if (!waitFor(number(argument(2).c_str()), [&] { return active(box); }))
            line("box inactive");
        describeBox(box);
    } else if (command == "boxes") {
        const std::vector<HWND> boxes = messageBoxes();
        line("boxes " + std::to_string(boxes.size()));
        for (HWND box : boxes) {
            std::string message;
            for (HWND child = GetWindow(box, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT))
                if (className(child) == "Static" && GetDlgCtrlID(child) == 0xFFFF)
                    message = text(child);
            HWND owner = GetWindow(box, GW_OWNER);
            line("box text=\"" + message +
                 "\" owner=" + (owner ? className(owner) : std::string("none")));
        }
        HWND main = mainWindow();
        HWND app = applicationWindow();
        RECT r{};
        if (main)
            GetWindowRect(main, &r);
        line("main visible=" + std::to_string(main && IsWindowVisible(main)) +
             " enabled=" + std::to_string(main && IsWindowEnabled(main)) + " rect=" + rectText(r) +
             " app iconic=" + std::to_string(app && IsIconic(app)) +
             " app enabled=" + std::to_string(app && IsWindowEnabled(app)));
    } else if (command == "box-ok") {
        HWND box = messageBox();
        if (!box)
            fail("no message box");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        line("box ok");
    } else if (command == "close") {
        PostMessageW(mainWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
        line("close asked");
    } else if (command == "end-session") {
        HWND main = mainWindow();
        const LRESULT agreed = SendMessageW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        SendMessageTimeoutW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000,
                            nullptr);
        line("session ended query=" + std::to_string(agreed));
    } else if (command == "minimise") {
        PostMessageW(mainWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        line("minimise asked");
    } else if (command == "minimise-app") {
        PostMessageW(applicationWindow(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
        line("minimise asked of the taskbar entry");
    } else if (command == "post-app") {
        PostMessageW(mainWindow(), WM_APP, 0, static_cast<LPARAM>(number(argument(2).c_str())));
        line("WM_APP posted");
    } else if (command == "setting-change") {
        // As the system's settings dialogs announce it; a window that does not answer within 5 s
        // is passed over.
        const std::wstring area = Wide(argument(2));
        DWORD_PTR result = 0;
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                            reinterpret_cast<LPARAM>(area.c_str()), SMTO_ABORTIFHUNG, 5000,
                            &result);
        line("setting change announced");
    } else if (command == "restore") {
        PostMessageW(applicationWindow(), WM_SYSCOMMAND, SC_RESTORE, 0);
        line("restore asked");
    } else if (command == "shot") {
        shot(argument(2));
    } else {
        fail("unknown command " + command);
    }
    return 0;
}
