#include "window/win32/MainWindow.h"

#include "config/ListIndex.h"
#include "platform/win32/WideText.h"
#include "settings/SettingsLocation.h"
#include "window/ControlLists.h"
#include "window/ErrorBoxText.h"
#include "window/MainForm.h"
#include "window/win32/ApplicationWindow.h"
#include "window/win32/ControlText.h"
#include "window/win32/RegionalSettings.h"
#include "window/win32/WindowError.h"
#include "window/win32/WindowProcedure.h"

#include <algorithm>
#include <commctrl.h>
#include <exception>
#include <stdexcept>

namespace {

// Win32's own sizes, in pixels at 96 dots per inch; the rest of the window is MainForm's.
constexpr DWORD WindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD WindowExStyle = WS_EX_TOPMOST | WS_EX_CONTROLPARENT;

constexpr UINT_PTR Timer1Id = 1;
constexpr int ModeFieldId = 1000; // the subclass of the mode list's field
// WindowThreadPost's wake-up: tasks wait in its queue. Carries nothing, so that the same number
// from another program runs nothing but what waits.
constexpr UINT PostedTaskMessage = WM_APP;

// A memory drawing surface, released on every way out.
struct MemoryDc {
    HDC dc = CreateCompatibleDC(nullptr);
    ~MemoryDc() { DeleteDC(dc); }
    MemoryDc() = default;
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
};

// The text's size in the font selected into `dc`.
SIZE TextSize(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

} // namespace

MainWindow::MainWindow(MidiSystem& midi, HINSTANCE instance, ApplicationWindow& application)
    : application_(application) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProcedure<MainWindow>;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_INACTIVECAPTION + 1);
    windowClass.lpszClassName = MainWindowClass;
    if (!RegisterClassExW(&windowClass))
        throw WindowError("The main window's class could not be registered");
    application_.SetIcons(windowClass.hIcon, windowClass.hIconSm);

    hwnd_ = CreateWindowExW(WindowExStyle, MainWindowClass, Wide(MainForm::Caption).c_str(),
                            WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, application_.Handle(),
                            nullptr, instance, this);
    if (!hwnd_)
        throw WindowError("The main window could not be created");
    try {
        dpi_ = GetDpiForWindow(hwnd_);
        post_.emplace(hwnd_, PostedTaskMessage);
        createControls(instance);
        applyDpi();
        application_.SetEvents({[this] { minimising(); }, [this] { Show(); },
                                [this] {
                                    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
                                }});
        unit_.emplace(midi, *this, [] { return LocateSettings(); });
    } catch (...) {
        // No window may outlive this object while it still points at it.
        application_.SetEvents({});
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
        throw;
    }
    // A close, the session's end or a restore that came while FormCreate's error box was open.
    if (sessionEndPending_)
        endSession();
    else if (closePending_)
        close();
    else if (showPending_)
        Show();
}

MainWindow::~MainWindow() {
    // Closes the port while the error box can still show.
    unit_.reset();
    application_.SetEvents({});
    post_->Close();
    DestroyWindow(hwnd_);
}

void MainWindow::createControls(HINSTANCE instance) {
    constexpr DWORD list = WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS;
    constexpr DWORD label = SS_LEFT | SS_NOPREFIX;
    // The controls that take the focus are made in the tab order, which the dialog keys follow.
    for (const MainForm::Control each : MainForm::TabOrder) {
        const ControlId id = ControlIdOf(each);
        if (id == IdMIDIOutCombo) {
            HWND box = createControl(id, WC_COMBOBOXW, L"", list | CBS_OWNERDRAWFIXED, instance,
                                     MainForm::PortList);
            portList_.emplace(box);
            lists_.try_emplace(id, box,
                               DropDownBehaviour::Events{
                                   [this] { unit_->OnPortListDropDown(); },
                                   [this] { unit_->OnPortListChange(); },
                                   [this] { unit_->OnPortListPick(portList_->SelectedEntry()); },
                               });
        } else if (id == IdSRBar) {
            HWND bar =
                createControl(id, TRACKBAR_CLASSW, L"", WS_TABSTOP | TBS_HORZ | TBS_BOTH, instance);
            scanRateBar_.emplace(bar, hwnd_);
        } else if (id == IdModeCBox) { // its field can be typed into
            HWND box = createControl(id, WC_COMBOBOXW, L"",
                                     WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL |
                                         CBS_HASSTRINGS,
                                     instance, FixedListOf(id)->place);
            AddEntries(box, ModeEntries());
            modeList_.emplace(box);
        } else {
            HWND box = createControl(id, WC_COMBOBOXW, L"", list, instance, FixedListOf(id)->place);
            AddEntries(box, Entries(FixedListOf(id)->list));
            lists_.try_emplace(id, box);
        }
    }

    for (const MainForm::Label& each : MainForm::Labels) {
        const ControlId id = ControlIdOf(each.name);
        createControl(id, WC_STATICW, Wide(each.caption).c_str(), label, instance);
        if (id == IdLabel6) // the timing text follows its label
            createControl(IdSRLabel, WC_STATICW, L"", SS_RIGHT | SS_NOPREFIX, instance);
    }
    // Never takes the focus: it is no tab stop, and its presses are handled before the button's
    // own handling would focus it.
    sendButton_.emplace(
        createControl(IdSendBtn, WC_BUTTONW, Wide(MainForm::SendCaption).c_str(),
                      BS_PUSHBUTTON | BS_CENTER, instance),
        [this](MouseButton button, int x, int y) { unit_->OnSendBtnMouseDown(button, x, y); });

    // Starting values. The mode list's field shows the first mode although no entry is selected.
    for (const MainForm::List& each : MainForm::Lists)
        if (each.startEntry >= 0)
            Select(each.list, each.startEntry);
    modeList_->setFieldText(ModeEntries().front());
    // Measured and placed with the fonts (applyDpi).
    SetWindowTextW(control(IdSRLabel), Wide(MainForm::StartTimingText).c_str());

    // The controls' behaviour comes before their own handling; the mode list's through its field,
    // an edit control inside it, which has the list's keys.
    for (const auto& [id, list] : lists_)
        SetWindowSubclass(control(id), controlProc, static_cast<UINT_PTR>(id),
                          reinterpret_cast<DWORD_PTR>(this));
    for (ControlId id : {IdSRBar, IdSendBtn})
        SetWindowSubclass(control(id), controlProc, static_cast<UINT_PTR>(id),
                          reinterpret_cast<DWORD_PTR>(this));
    if (HWND field = modeList_->field())
        SetWindowSubclass(field, controlProc, ModeFieldId, reinterpret_cast<DWORD_PTR>(this));

    focus_ = control(ControlIdOf(MainForm::TabOrder[0]));
}

void MainWindow::createTooltips() {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd_, GWLP_HINSTANCE));
    tooltip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, instance, nullptr);
    if (tooltip_) {
        addTooltip(tooltip_, IdMIDIOutCombo, Wide(MainForm::PortListHint).c_str());
        addTooltip(tooltip_, IdSRBar, Wide(MainForm::ScanRateBarHint).c_str());
    }
}

HWND MainWindow::createControl(ControlId id, const wchar_t* windowClass, const wchar_t* text,
                               DWORD style, HINSTANCE instance, const MainForm::Place& place) {
    HWND created =
        CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, scaled(place.left),
                        scaled(place.top), scaled(place.width), scaled(place.height), hwnd_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (!created)
        throw WindowError("A control of the main window could not be created");
    controls_[id] = created;
    return created;
}

void MainWindow::addTooltip(HWND tooltip, ControlId id, const wchar_t* text) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(control(id));
    tool.lpszText = const_cast<wchar_t*>(text);
    SendMessageW(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

int MainWindow::scaled(int pixels) const {
    return MulDiv(pixels, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
}

SIZE MainWindow::textSize(HFONT font, const std::wstring& text) const {
    const MemoryDc surface;
    const HGDIOBJ old = SelectObject(surface.dc, font);
    const SIZE size = TextSize(surface.dc, text);
    SelectObject(surface.dc, old);
    return size;
}

SIZE MainWindow::frameSize() const {
    RECT frame{0, 0, scaled(MainForm::ClientWidth), scaled(MainForm::ClientHeight)};
    AdjustWindowRectExForDpi(&frame, WindowStyle, FALSE, WindowExStyle, dpi_);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void MainWindow::applyDpi() {
    // The controls take the new fonts before the old ones are deleted: a control never holds a
    // deleted font.
    GdiFont windowFont = MakeFont(Wide(MainForm::FormFont.face).c_str(),
                                  scaled(MainForm::FormFont.pixels), DEFAULT_CHARSET);
    GdiFont labelFont = MakeFont(Wide(MainForm::LabelFont.face).c_str(),
                                 scaled(MainForm::LabelFont.pixels), RUSSIAN_CHARSET);
    for (const auto& [id, window] : controls_) {
        const HFONT font = IsLabel(id) ? labelFont.get() : windowFont.get();
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    windowFont_ = std::move(windowFont);
    labelFont_ = std::move(labelFont);
    const SIZE frame = frameSize();
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control(IdMIDIOutCombo), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 scaled(MainForm::PortRowHeight));
    SendMessageW(control(IdMIDIOutCombo), CB_SETITEMHEIGHT, 0, scaled(MainForm::PortRowHeight));
    const MemoryDc surface; // one for all the labels
    const HGDIOBJ old = SelectObject(surface.dc, labelFont_.get());
    for (const MainForm::Label& each : MainForm::Labels) { // sized to its text
        HWND window = control(ControlIdOf(each.name));
        const SIZE text = TextSize(surface.dc, WindowText(window));
        const int room = scaled(each.left + MainForm::LabelRoom(each)) - scaled(each.left);
        SetWindowPos(window, nullptr, scaled(each.left), scaled(each.top),
                     std::min<int>(text.cx, room), text.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SelectObject(surface.dc, old);
    const auto placeList = [this](int id, const MainForm::Place& place) {
        dropDown(id).place(scaled(place.left), scaled(place.top), scaled(place.width),
                           scaled(place.height));
    };
    placeList(IdMIDIOutCombo, MainForm::PortList);
    for (const MainForm::List& each : MainForm::Lists)
        placeList(ControlIdOf(each.list), each.place);
    for (const auto& [id, place] :
         {std::pair{IdSRBar, MainForm::ScanRateBar}, std::pair{IdSendBtn, MainForm::SendButton}})
        SetWindowPos(control(id), nullptr, scaled(place.left), scaled(place.top),
                     scaled(place.width), scaled(place.height), SWP_NOZORDER | SWP_NOACTIVATE);
    SetTimingText(Utf8(WindowText(control(IdSRLabel))));
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void MainWindow::Show() {
    if (ended_)
        return; // closed, or the session ended, before it was ever shown
    if (!unit_) {
        showPending_ = true; // restored while FormCreate's error box is open: shown once it is made
        return;
    }
    if (showing_)
        return; // FormShow's error box is open: the window shows when FormShow is done
    if (shown_) {
        ShowWindow(hwnd_, SW_SHOW);
        ShowOwnedPopups(hwnd_, TRUE); // an error box that was open as the program minimised
        SetForegroundWindow(hwnd_);
        return;
    }
    shown_ = true;
    {
        const UnitCall call(*this);
        showing_ = true;
        unit_->OnShow();
        showing_ = false;
    }
    if (ended_)
        return; // closed while FormShow's error box was open
    const SIZE frame = frameSize();
    SetWindowPos(hwnd_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - frame.cx) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - frame.cy) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    // A tool tip shows only once the pointer rests on its control, which no message can tell
    // before this returns to the message loop: it is made after the window is up (a window of its
    // own, some milliseconds under wine).
    createTooltips();
}

void MainWindow::minimising() {
    // The program minimises into its taskbar entry: the window and an error box it holds open go
    // out of sight together.
    ShowOwnedPopups(hwnd_, FALSE);
    ShowWindow(hwnd_, SW_HIDE);
}

HWND MainWindow::fixedList(FixedList list) const {
    return control(ControlIdOf(list));
}

int MainWindow::Selection(FixedList list) const {
    // The mode list's field may hold typed text that names no entry: only that entry counts.
    if (list == FixedList::ModeCBox)
        return modeList_->selectedEntry();
    return SelectedIndex(fixedList(list));
}

void MainWindow::Select(FixedList list, int index) {
    if (list == FixedList::ModeCBox) {
        modeList_->selectEntry(index);
        return;
    }
    HWND box = fixedList(list);
    const int entry = IndexOrNone(index, static_cast<int>(SendMessageW(box, CB_GETCOUNT, 0, 0)));
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(entry), 0); // -1 empties the field
}

int MainWindow::PortEntryTextWidth(int index) const {
    // Measured in the list's own font, given at 96 dots per inch as the unit counts.
    const SIZE size = textSize(windowFont_.get(), Wide(portList_->EntryText(index)));
    return MulDiv(size.cx, USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi_));
}

void MainWindow::SetPortListDroppedWidth(int pixels) {
    dropDown(IdMIDIOutCombo).setDroppedWidth(scaled(pixels));
}

int MainWindow::SliderPosition() const {
    return scanRateBar_->position();
}

void MainWindow::SetSliderPosition(int position) {
    scanRateBar_->setPosition(position); // raises no notification
}

void MainWindow::SetTimingText(const std::string& text) {
    // Right-aligned: the label keeps its right edge and grows to the left.
    HWND label = control(IdSRLabel);
    const std::wstring shown = Wide(text);
    const SIZE size = textSize(windowFont_.get(), shown);
    SetWindowTextW(label, shown.c_str());
    SetWindowPos(label, nullptr, scaled(MainForm::TimingTextRight) - size.cx,
                 scaled(MainForm::TimingTextTop), size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(label, nullptr, TRUE);
}

void MainWindow::SetSendCaption(const std::string& text) {
    SetWindowTextW(control(IdSendBtn), Wide(text).c_str());
}

void MainWindow::StartTimer() {
    // With no timer left, Timer1 still counts as enabled, as the error says it is not running.
    timerActive_ = true;
    if (!SetTimer(hwnd_, Timer1Id, MainForm::TimerInterval, nullptr))
        throw std::runtime_error("Not enough timers available");
}

void MainWindow::StopTimer() {
    KillTimer(hwnd_, Timer1Id);
    timerActive_ = false;
}

void MainWindow::ShowError(const std::string& message) {
    ReleaseCapture();
    for (const auto& [id, window] : controls_)
        if (IsList(id))
            dropDown(id).closeUp();
    // Before the window is shown and after it is hidden the taskbar entry carries the box, and
    // the box comes to the front by itself; while the program waits minimised it stands alone.
    UINT style = MB_OK | MB_ICONSTOP;
    HWND owner = hwnd_;
    if (!IsWindowVisible(hwnd_)) {
        style |= MB_SETFOREGROUND;
        owner = application_.Minimised() ? nullptr : application_.Handle();
        if (!owner)
            style |= MB_TASKMODAL;
    }
    MessageBoxW(owner, Wide(ErrorBoxText(message)).c_str(), Wide(ApplicationTitle()).c_str(),
                style);
}

void MainWindow::Beep() {
    MessageBeep(0);
}

void MainWindow::Pause(int milliseconds) {
    Sleep(static_cast<DWORD>(milliseconds));
}

LRESULT MainWindow::windowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!unit_) {
        // Before the unit is made, only what the controls' making needs.
        if (message == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
                static_cast<UINT>(scaled(MainForm::PortRowHeight));
            return TRUE;
        }
        if (message == WM_COMMAND)
            return 0;
        // A close or the session's end while FormCreate's error box is open: kept for when the
        // unit is there. The system's default would destroy the window under the unit's making.
        if (message == WM_CLOSE) {
            close();
            return 0;
        }
        if (message == WM_QUERYENDSESSION)
            return TRUE;
        if (message == WM_ENDSESSION) {
            if (wParam)
                endSession();
            return 0;
        }
        if (message == WM_SETTINGCHANGE)
            RefreshDecimalSymbol();
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
    // Nothing may leave a window procedure through the system's code.
    try {
        const UnitCall call(*this);
        return handle(message, wParam, lParam);
    } catch (const std::exception& e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unexpected failure");
    }
    return 0;
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight =
            static_cast<UINT>(scaled(MainForm::PortRowHeight));
        return TRUE;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->CtlID != IdMIDIOutCombo)
            break;
        PortComboBox::DrawEntry(*item, scaled(MainForm::PortTextIndent));
        return TRUE;
    }
    case WM_CTLCOLORSTATIC: {
        // The labels and the slider stand on the window's background.
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (!IsLabel(id) && id != IdSRLabel && id != IdSRBar)
            break;
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_INACTIVECAPTION));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INACTIVECAPTION));
    }
    case WM_HSCROLL:
        if (reinterpret_cast<HWND>(lParam) == control(IdSRBar))
            unit_->OnSRBarChange();
        return 0;
    case WM_TIMER:
        if (wParam == Timer1Id)
            unit_->OnTimer1();
        return 0;
    case PostedTaskMessage:
        post_->RunPending();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd_, focus))
                focus_ = focus;
        } else if (!HIWORD(wParam)) {
            SetFocus(focus_ && IsWindow(focus_) ? focus_ : control(IdMIDIOutCombo));
        }
        return 0;
    case WM_SYSCOMMAND:
        // The program minimises as a whole, into its taskbar entry.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            application_.Minimise();
            return 0;
        }
        break;
    case WM_CLOSE:
        close();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            endSession();
        return 0;
    case WM_SETTINGCHANGE:
        RefreshDecimalSymbol();
        // The timing text in the new decimal symbol; before the first show it keeps its "...".
        if (shown_)
            unit_->SRBarChange();
        break;
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        applyDpi();
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        const SIZE frame = frameSize();
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, frame.cx, frame.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void MainWindow::command(int id, int code) {
    if (id == IdModeCBox)
        modeList_->notification(code);
    else if (const auto list = lists_.find(id); list != lists_.end())
        list->second.notification(code);
}

DropDownBehaviour& MainWindow::dropDown(int id) {
    return id == IdModeCBox ? modeList_->dropDown() : lists_.at(id);
}

std::optional<LRESULT> MainWindow::controlMessage(int id, UINT message, WPARAM wParam,
                                                  LPARAM lParam) {
    if (id == IdSendBtn)
        return sendButton_->message(message, wParam, lParam);
    if (id == IdSRBar)
        return scanRateBar_->message(message, wParam, lParam);
    if (id == ModeFieldId)
        return modeList_->fieldMessage(message, wParam, lParam);
    return lists_.at(id).message(message, wParam, lParam);
}

LRESULT CALLBACK MainWindow::controlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR id, DWORD_PTR self) {
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(control, controlProc, id);
        return DefSubclassProc(control, message, wParam, lParam);
    }
    auto* window = reinterpret_cast<MainWindow*>(self);
    if (window->unit_) {
        try {
            const UnitCall call(*window);
            if (const std::optional<LRESULT> handled =
                    window->controlMessage(static_cast<int>(id), message, wParam, lParam))
                return *handled;
        } catch (const std::exception& e) {
            window->ShowError(e.what());
            return 0;
        } catch (...) {
            window->ShowError("Unexpected failure");
            return 0;
        }
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

void MainWindow::close() {
    // Once ended, and while a close is under way (its error box is open), a further close is
    // nothing.
    if (ended_ || closing_)
        return;
    if (!unit_) { // still being made: an error box of FormCreate is open
        closePending_ = true;
        return;
    }
    bool agreed = false;
    {
        const UnitCall call(*this);
        closing_ = true;
        agreed = unit_->OnCloseQuery(true);
        closing_ = false;
    }
    if (!agreed)
        return; // the settings file could not be written: the window stays
    ended_ = true;
    ShowWindow(hwnd_, SW_HIDE);
    PostQuitMessage(0);
}

void MainWindow::endSession() {
    // The session ends: no close step, but the port is closed before the system ends the program.
    if (!unit_) {
        sessionEndPending_ = true;
        return;
    }
    unit_->EndSession();
    ended_ = true;
    ShowWindow(hwnd_, SW_HIDE);
    PostQuitMessage(0);
    // FormDestroy closes the port before the system ends the program: as soon as no event of the
    // unit is under way, which is at once, or when the event whose error box was open returns.
    unitEnding_ = true;
    if (unitCalls_ == 0)
        unit_.reset();
}

MainWindow::UnitCall::UnitCall(MainWindow& window)
    : window_(window) {
    ++window_.unitCalls_;
}

MainWindow::UnitCall::~UnitCall() {
    if (--window_.unitCalls_ == 0 && window_.unitEnding_)
        window_.unit_.reset();
}
