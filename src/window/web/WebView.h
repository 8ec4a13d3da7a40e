#pragma once

#include "window/MainView.h"
#include "window/web/WebPortList.h"

#include <memory>
#include <string>

// The window in the page: one panel of the window's size with its controls, made from MainForm
// as native elements (lists as <select>, the slider as <input type="range">, the send button as
// a <button> that takes no focus). The page's script forwards the controls' events to the window
// logic. Timer1 is the page's interval timer, the beep a short tone of Web Audio, the pause a busy
// wait of the page's one thread (the page neither repaints nor reacts meanwhile; input that comes
// in waits), the error box a modal dialog; posted tasks run from the page's event loop.
class WebView final : public MainView {
public:
    // Makes the panel's controls with their starting values; the page stays hidden until Show().
    WebView();
    ~WebView() override;
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    // The id of a list's element, the control's name.
    static std::string ListId(FixedList list);

    // The window is shown: the page becomes visible with the focus on the first control.
    void Show();

    // Takes the decimal symbol of the browser's language for the timing text, as at the start;
    // the label shows a changed one from its next refresh on.
    static void ReadDecimalSymbol();

    int Selection(FixedList list) const override;
    void Select(FixedList list, int index) override;
    PortListControl& PortList() override { return ports_; }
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
    PostToOwner PostToWindowThread() override;

private:
    WebPortList ports_;
    bool timerActive_ = false;
    // Tasks posted before the view went and run after it are dropped.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};
