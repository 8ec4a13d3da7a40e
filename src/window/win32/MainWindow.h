#pragma once

#include "window/MainForm.h"
#include "window/MainUnit.h"
#include "window/MainView.h"
#include "window/win32/ControlIds.h"
#include "window/win32/DropDownBehaviour.h"
#include "window/win32/GdiFont.h"
#include "window/win32/ModeComboBox.h"
#include "window/win32/PortComboBox.h"
#include "window/win32/ScanRateBar.h"
#include "window/win32/SpeedButton.h"
#include "window/win32/WindowThreadPost.h"

#include <map>
#include <optional>
#include <string>
#include <windows.h>

class ApplicationWindow;
class MidiSystem;

// The utility's one window in Win32: the system's own controls, placed as at 96 dots per inch and
// scaled to the screen's. It hands the controls' events to its TMainUnit and carries out what that
// asks. What its controls do beyond the system's own behaviour is in their classes here
// (DropDownBehaviour, ModeComboBox, PortComboBox, ScanRateBar, SpeedButton), over the plain rules
// of window/ (typing in the lists).
class MainWindow final : public MainView {
public:
    // Makes the window and its controls hidden, then the unit (FormCreate). `application` is the
    // taskbar entry that owns it.
    MainWindow(MidiSystem& midi, HINSTANCE instance, ApplicationWindow& application);
    // FormDestroy, then the window and its controls go.
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return hwnd_; }
    // The first show: FormShow, then the window is centred on the screen and becomes visible.
    // Later calls show it again where it was, at the front.
    void Show();

    int Selection(FixedList list) const override;
    void Select(FixedList list, int index) override;
    PortListControl& PortList() override { return *portList_; }
    int PortEntryTextWidth(int index) const override;
    void SetPortListDroppedWidth(int pixels) override;
    int SliderPosition() const override;
    void SetSliderPosition(int position) override;
    void SetTimingText(const std::string& text) override;
    void SetSendCaption(const std::string& text) override;
    void StartTimer() override;
    void StopTimer() override;
    bool TimerActive() const override { return timerActive_; }
    void ShowError(const std::string& message) override;
    void Beep() override;
    void Pause(int milliseconds) override;
    PostToOwner PostToWindowThread() override { return post_->Poster(); }

private:
    template <typename T> friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    // Every message of the window: before the unit is made only what the controls' making needs,
    // then through handle(), which nothing may leave by an exception.
    LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void windowGone() {}
    static LRESULT CALLBACK controlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR self);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // A message of a subclassed control, before the control's own handling; nothing when the
    // control is to handle it as usual.
    std::optional<LRESULT> controlMessage(int id, UINT message, WPARAM wParam, LPARAM lParam);

    void createControls(HINSTANCE instance);
    // A control at `place` (pixels at 96 dpi), where applyDpi need not move it; a list's place is
    // that of its field.
    HWND createControl(ControlId id, const wchar_t* windowClass, const wchar_t* text, DWORD style,
                       HINSTANCE instance, const MainForm::Place& place = {});
    void createTooltips(); // the tool tips of the port list and the slider
    void addTooltip(HWND tooltip, ControlId id, const wchar_t* text);
    void applyDpi(); // fonts, places and sizes for dpi_
    int scaled(int pixels) const;
    SIZE textSize(HFONT font, const std::wstring& text) const;
    SIZE frameSize() const;
    HWND control(int id) const { return controls_.at(id); }
    HWND fixedList(FixedList list) const;
    DropDownBehaviour& dropDown(int id); // of the port list or a fixed list

    void command(int id, int code);
    void close();
    void endSession();
    void minimising();

    // One call of the window into its unit, under way while this lives: the unit is never
    // destroyed under one of its own events (a session that ends while an error box is open).
    class UnitCall {
    public:
        explicit UnitCall(MainWindow& window);
        ~UnitCall();
        UnitCall(const UnitCall&) = delete;
        UnitCall& operator=(const UnitCall&) = delete;

    private:
        MainWindow& window_;
    };

    HWND hwnd_ = nullptr;
    ApplicationWindow& application_;
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    GdiFont windowFont_;
    GdiFont labelFont_;
    std::map<int, HWND> controls_;
    HWND tooltip_ = nullptr;
    HWND focus_ = nullptr; // the control that had the focus when the window was last deactivated
    std::optional<PortComboBox> portList_;
    std::optional<ScanRateBar> scanRateBar_;
    std::optional<SpeedButton> sendButton_;
    std::optional<WindowThreadPost> post_;
    std::map<int, DropDownBehaviour> lists_; // the port list's and the plain lists' behaviour
    std::optional<ModeComboBox> modeList_;
    bool timerActive_ = false;
    bool shown_ = false;
    bool showing_ = false;           // FormShow is under way
    bool closing_ = false;           // FormClose is under way
    bool closePending_ = false;      // asked for while the unit was not there
    bool sessionEndPending_ = false; // likewise
    bool showPending_ = false;       // likewise
    bool ended_ = false;             // closed, or the session ended: the program is ending
    bool unitEnding_ = false;        // the session ended: the unit goes once no call is under way
    int unitCalls_ = 0;              // the window's calls into the unit under way
    std::optional<TMainUnit> unit_;  // made once the controls are there, gone before them
};
