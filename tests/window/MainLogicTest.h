#pragma once

#include "config/ScanTiming.h"
#include "midi/PortListControl.h"
#include "support/FakeMidiSystem.h"
#include "support/PostQueue.h"
#include "support/ScratchIniFile.h"
#include "support/UnitTest.h"
#include "support/VectorPortList.h"
#include "window/MainUnit.h"
#include "window/MainView.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The window's behaviour without a toolkit: TMainUnit drives a fake view, whose controls are
// plain values, and a scripted MIDI service.

using Log = std::vector<std::string>;

// Entries of the log from position `from` on.
inline Log since(const Log& log, std::size_t from) {
    return Log(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
}

// The window's controls as values, with the Qt window's starting values; the error box, the pause
// and the beep go to the log as the Qt window's test services write them. Posts to the window's
// thread wait in the test's queue until the test drains it.
class FakeView final : public MainView {
public:
    FakeView(Log& log, Log& errors, PostToOwner post)
        : log_(log)
        , errors_(errors)
        , post_(std::move(post)) {}

    VectorPortList ports;
    std::map<FixedList, int> selections{{FixedList::ModeCBox, -1}, {FixedList::RCBox, -1},
                                        {FixedList::MCBox, 0},     {FixedList::P1Box, 0},
                                        {FixedList::P2Box, 0},     {FixedList::P3Box, 0}};
    int slider = 0;
    std::string timingText = "...";
    std::string caption = "Send Configuration!";
    bool timerActive = false;
    int timerStarts = 0;      // starts of Timer1 that (re)started its count
    int textWidthPerChar = 6; // pixels: an entry's text is this wide for each character
    int droppedWidth = 0;     // pixels
    bool visible = false;     // what the window system does on show and accepted close

    int Selection(FixedList list) const override { return selections.at(list); }
    void Select(FixedList list, int index) override { selections[list] = index; }
    PortListControl& PortList() override { return ports; }
    int PortEntryTextWidth(int index) const override {
        return textWidthPerChar * static_cast<int>(ports.EntryText(index).size());
    }
    void SetPortListDroppedWidth(int pixels) override { droppedWidth = pixels; }
    int SliderPosition() const override { return slider; }
    void SetSliderPosition(int position) override { slider = position; }
    void SetTimingText(const std::string& text) override { timingText = text; }
    void SetSendCaption(const std::string& text) override { caption = text; }
    void StartTimer() override {
        timerActive = true;
        ++timerStarts;
    }
    void StopTimer() override { timerActive = false; }
    bool TimerActive() const override { return timerActive; }
    void ShowError(const std::string& message) override {
        errors_.push_back(message);
        log_.push_back("error " + message);
    }
    void Beep() override { log_.push_back("beep"); }
    void Pause(int milliseconds) override {
        log_.push_back("sleep " + std::to_string(milliseconds));
    }
    PostToOwner PostToWindowThread() override { return post_; }

private:
    Log& log_;
    Log& errors_;
    PostToOwner post_;
};

// A fresh service with three devices (two of one name), no settings file and no errors shown;
// reset() starts each row of a table afresh.
class MainLogicTest {
protected:
    FakeMidiSystem sys;
    ScratchIniFile ini;
    Log errors;
    PostQueue windowThread;
    std::unique_ptr<FakeView> view;

    MainLogicTest() { reset(); }

    void reset() {
        sys = FakeMidiSystem{};
        sys.devices = {"Synth A", "Interface B", "Interface B"};
        // Entry 0 as the system's default output, not a port of the program's own.
        sys.countsConnections = false;
        ini.reset();
        errors.clear();
        windowThread = PostQueue{};
        SetDecimalSymbol(".");
    }

    std::unique_ptr<TMainUnit> makeWindow(bool show = true) {
        view = std::make_unique<FakeView>(sys.log, errors, windowThread.poster());
        auto w = std::make_unique<TMainUnit>(sys, *view, [this] { return ini.path(); });
        if (show)
            this->show(*w);
        return w;
    }

    // The program shows the window.
    void show(TMainUnit& w) {
        view->visible = true;
        w.OnShow();
    }

    // The program closes the window (not the user through the window system).
    bool close(TMainUnit& w) {
        if (!w.OnCloseQuery(false))
            return false;
        view->visible = false;
        return true;
    }

    // The user moves the slider.
    void moveSlider(TMainUnit& w, int position) {
        view->slider = position;
        w.OnSRBarChange();
    }

    void press(TMainUnit& w, MouseButton button = MouseButton::Left) {
        w.OnSendBtnMouseDown(button, 10, 10);
    }

    std::string selectedText(FixedList list, const std::vector<std::string>& entries) const {
        const int index = view->selections.at(list);
        return index < 0 ? std::string() : entries.at(static_cast<std::size_t>(index));
    }
};

// Failed checks print the settings field by field.
namespace doctest {
template <> struct StringMaker<TDeviceSettings> {
    static String convert(const TDeviceSettings& s) {
        return ("{" + std::to_string(s.PortIndex) + ", " + std::to_string(s.ScanMatrixType) + ", " +
                std::to_string(s.Scanrate) + ", " + std::to_string(s.ResponseCurve) + ", " +
                std::to_string(s.MidiChannel) + ", " + std::to_string(s.Pot1Controller) + ", " +
                std::to_string(s.Pot2Controller) + ", " + std::to_string(s.Pot3Controller) + "}")
            .c_str();
    }
};
} // namespace doctest
