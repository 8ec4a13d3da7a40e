#pragma once

#include "config/FixedList.h"
#include "midi/PostToOwner.h"

#include <string>

class PortListControl;

// What the window's behaviour (TMainUnit) asks of the window that shows it: its controls, the
// 300 ms timer Timer1, the user's beep and error box, and the window's thread. Setters act as
// code does: they raise no change events. Every call comes on the window's thread.
class MainView {
public:
    virtual ~MainView() = default;

    // Selected entry of a fixed list, -1 when none; Select gets an entry of the list or -1.
    virtual int Selection(FixedList list) const = 0;
    virtual void Select(FixedList list, int index) = 0;

    // MIDIOutCombo.
    virtual PortListControl& PortList() = 0;
    // Width in pixels of a port entry's text in the list's font.
    virtual int PortEntryTextWidth(int index) const = 0;
    // The least width in pixels of the opened port list.
    virtual void SetPortListDroppedWidth(int pixels) = 0;

    // SRBar, 0..MaxScanrate.
    virtual int SliderPosition() const = 0;
    virtual void SetSliderPosition(int position) = 0;
    // SRLabel.
    virtual void SetTimingText(const std::string& text) = 0;
    // SendBtn.
    virtual void SetSendCaption(const std::string& text) = 0;

    // Timer1: ticks every 300 ms once started, until stopped.
    virtual void StartTimer() = 0;
    virtual void StopTimer() = 0;
    virtual bool TimerActive() const = 0;

    // The modal error box, with ErrorBoxText's rule for the text.
    virtual void ShowError(const std::string& message) = 0;
    virtual void Beep() = 0;
    // Blocks the window's thread for the given milliseconds.
    virtual void Pause(int milliseconds) = 0;
    // A function that runs a task later on the window's thread, callable from any thread, also
    // once the window has gone (the task is dropped then).
    virtual PostToOwner PostToWindowThread() = 0;
};
