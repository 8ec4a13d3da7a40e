/*
 * Builds the window's controls in the page and carries out the program's calls on them. The
 * constructor creates the elements from the MainForm tables, with their start values and keyboard
 * order, and later calls reach them through Dom by the same ids. What must last between calls into
 * JavaScript, such as the timer handle, the audio context, waiting error boxes and the decimal
 * symbol, is kept on Module. Posted tasks run later from the event loop, and are dropped once the
 * view is gone.
 */
#include "window/web/WebView.h"

#include "config/DeviceSettings.h"
#include "config/ScanTiming.h"
#include "window/ControlLists.h"
#include "window/ErrorBoxText.h"
#include "window/MainForm.h"
#include "window/web/Dom.h"

#include <algorithm>
#include <cstdlib>
#include <emscripten/emscripten.h>
#include <functional>
#include <utility>

namespace {

constexpr const char* PortListId = "MIDIOutCombo";
constexpr const char* SliderId = "SRBar";
constexpr const char* TimingTextId = "SRLabel";
constexpr const char* SendButtonId = "SendBtn";

// Posted tasks wait here until the page's event loop runs them, in order.
void runPosted(void* task) {
    // Takes over the function allocated in PostToWindowThread, so it is freed when this single run
    // ends.
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(task));
    (*owned)();
}

} // namespace

// clang-format off
EM_JS(void, view_timer_start, (int milliseconds), {
    clearInterval(Module['timer1']);
    Module['timer1'] = setInterval(function() { Module['_web_timer1'](); }, milliseconds);
});

// clearInterval ignores an undefined handle, so stopping twice, or before any start, does nothing.
EM_JS(void, view_timer_stop, (), {
    clearInterval(Module['timer1']);
    Module['timer1'] = undefined;
});

// A short tone on the default output, the page's stand-in for the system's default beep; a
// browser that refuses sound plays nothing.
EM_JS(void, view_beep, (), {
    try {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context)
            return;
        // The context is kept for later beeps; an oscillator can be started only once, so each
        // beep makes its own.
        const audio = Module['audio'] || (Module['audio'] = new Context());
        const tone = audio.createOscillator();
        const gain = audio.createGain();
        tone.frequency.value = 880;
        gain.gain.value = 0.1;
        tone.connect(gain).connect(audio.destination);
        tone.start();
        // Audio times are in seconds, so the tone ends 120 milliseconds after it starts.
        tone.stop(audio.currentTime + 0.12);
    } catch (e) {
    }
});

// A busy wait: it holds up the page's event loop, so no input, timer or posted task is handled
// until the time has passed.
EM_JS(void, view_pause, (int milliseconds), {
    const end = performance.now() + milliseconds;
    while (performance.now() < end) {
    }
});

// One modal box at a time: a box that comes while another shows waits for its OK.
EM_JS(void, view_show_error, (const char* title, const char* text), {
    const queue = Module['errorBoxes'] || (Module['errorBoxes'] = []);
    queue.push([UTF8ToString(title), UTF8ToString(text)]);
    const showNext = function() {
        // Runs once for the new message and again after each close. With A showing and B waiting,
        // a call for C returns below; closing A then shows B, and closing B shows C.
        const box = document.getElementById('errorbox');
        if (box.open || queue.length === 0)
            return;
        const [boxTitle, boxText] = queue.shift();
        document.getElementById('errorbox-title').textContent = boxTitle;
        document.getElementById('errorbox-text').textContent = boxText;
        // The close event also comes when Escape dismisses the box, so the queue moves on either
        // way.
        box.onclose = showNext;
        box.showModal();
        document.getElementById('errorbox-ok').focus();
    };
    showNext();
});

// A hidden element cannot take the focus, so the window is revealed first.
EM_JS(void, view_show_page, (const char* focusId), {
    document.getElementById('window').hidden = false;
    document.getElementById(UTF8ToString(focusId)).focus();
});

EM_JS(void, view_read_decimal_symbol, (), {
    let symbol = '.';
    try {
        // The fraction in 1.5 makes the formatter produce a decimal part: a German locale gives
        // "1", "," and "5", and the "," is taken.
        const part = new Intl.NumberFormat().formatToParts(1.5).find(function(p) {
            return p.type === 'decimal';
        });
        if (part)
            symbol = part.value;
    } catch (e) {
    }
    Module['decimalSymbol'] = symbol;
});

// The caller owns the returned buffer and must free it. Its size counts UTF-8 bytes plus the
// ending zero, so "," needs 2.
EM_JS(char*, view_decimal_symbol, (), {
    const symbol = Module['decimalSymbol'] || '.';
    const size = lengthBytesUTF8(symbol) + 1;
    const out = _malloc(size);
    stringToUTF8(symbol, out, size);
    return out;
});
// clang-format on

std::string WebView::ListId(FixedList list) {
    return std::string(MainForm::NameOf(list));
}

// The page must already hold the "caption" and "panel" elements. Each control is added before the
// first call that looks it up by id.
WebView::WebView()
    : ports_(PortListId) {
    using namespace MainForm;
    Dom::SetText("caption", std::string(Caption));
    for (const Label& label : Labels) {
        Dom::AddControl("label", std::string(label.name), "label", label.left, label.top, 0, 0);
        Dom::SetText(std::string(label.name), std::string(label.caption));
    }
    const Place& portPlace = MainForm::PortList;
    Dom::AddControl("select", PortListId, "list", portPlace.left, portPlace.top, portPlace.width,
                    portPlace.height);
    Dom::SetAttribute(PortListId, "title", std::string(PortListHint));
    Dom::SetSelectedIndex(PortListId, -1);
    for (const List& list : Lists) {
        const std::string id = ListId(list.list);
        // The mode list alone has a three-dimensional border.
        Dom::AddControl("select", id, list.list == FixedList::ModeCBox ? "list raised" : "list",
                        list.place.left, list.place.top, list.place.width, list.place.height);
        for (const std::string& entry : Entries(list.list))
            Dom::AddOption(id, entry);
        // Set after the options exist, because an index without its option selects nothing, and a
        // select left alone would show its first entry.
        Dom::SetSelectedIndex(id, list.startEntry);
    }
    Dom::AddControl("input", SliderId, "slider", ScanRateBar.left, ScanRateBar.top,
                    ScanRateBar.width, ScanRateBar.height);
    // An input is a text field until it gets its type. The limits come before the value, which the
    // browser fits to them.
    Dom::SetAttribute(SliderId, "type", "range");
    Dom::SetAttribute(SliderId, "min", "0");
    Dom::SetAttribute(SliderId, "max", std::to_string(MaxScanrate));
    Dom::SetAttribute(SliderId, "step", "1");
    Dom::SetAttribute(SliderId, "title", std::string(ScanRateBarHint));
    Dom::SetRangeValue(SliderId, 0);
    // Right-aligned: its right edge stays where it is as the text grows to the left.
    Dom::AddControl("div", TimingTextId, "timing", 0, TimingTextTop, TimingTextRight,
                    TimingTextHeight);
    Dom::SetText(TimingTextId, std::string(StartTimingText));
    Dom::AddControl("button", SendButtonId, "send", SendButton.left, SendButton.top,
                    SendButton.width, SendButton.height);
    Dom::SetText(SendButtonId, std::string(SendCaption));
    // The send button never takes the focus; the others in the window's keyboard order.
    Dom::SetAttribute(SendButtonId, "tabindex", "-1");
    // Counted from 1, because a tabindex of 0 would put a control after those with positive
    // numbers.
    int order = 1;
    for (const Control control : TabOrder)
        Dom::SetAttribute(std::string(NameOf(control)), "tabindex", std::to_string(order++));

    ReadDecimalSymbol();
}

// Asks the browser afresh on each call, so a repeated call picks up changed language settings.
void WebView::ReadDecimalSymbol() {
    view_read_decimal_symbol();
    // The buffer comes from malloc on the JavaScript side, so it must be released with free, not
    // delete.
    const std::unique_ptr<char, decltype(&std::free)> symbol(view_decimal_symbol(), &std::free);
    SetDecimalSymbol(symbol.get());
}

WebView::~WebView() {
    // The interval belongs to the page and would go on calling _web_timer1 after the view is gone.
    view_timer_stop();
}

void WebView::Show() {
    view_show_page(PortListId);
}

int WebView::Selection(FixedList list) const {
    return Dom::SelectedIndex(ListId(list));
}

void WebView::Select(FixedList list, int index) {
    const int count = static_cast<int>(Entries(list).size());
    // An index outside the list clears the selection: with 4 entries, both 4 and -2 become -1.
    Dom::SetSelectedIndex(ListId(list), index >= 0 && index < count ? index : -1);
}

int WebView::PortEntryTextWidth(int index) const {
    // For an index outside the list EntryText gives an empty string, so the width is 0.
    return Dom::TextWidth(PortListId, ports_.EntryText(index));
}

void WebView::SetPortListDroppedWidth(int pixels) {
    // The browser opens a native list as wide as its widest entry already; the width is kept
    // on the element for those who look.
    Dom::SetAttribute(PortListId, "data-dropped-width", std::to_string(pixels));
}

int WebView::SliderPosition() const {
    return std::clamp(Dom::RangeValue(SliderId), 0, MaxScanrate);
}

void WebView::SetSliderPosition(int position) {
    Dom::SetRangeValue(SliderId, std::clamp(position, 0, MaxScanrate));
}

void WebView::SetTimingText(const std::string& text) {
    Dom::SetText(TimingTextId, text);
}

void WebView::SetSendCaption(const std::string& text) {
    Dom::SetText(SendButtonId, text);
}

void WebView::StartTimer() {
    // A running interval is cleared first, so starting again restarts the wait instead of adding a
    // second timer.
    view_timer_start(MainForm::TimerInterval);
    timerActive_ = true;
}

void WebView::StopTimer() {
    view_timer_stop();
    timerActive_ = false;
}

void WebView::ShowError(const std::string& message) {
    // Returns without waiting for the user's OK. The page copies both strings into its queue
    // during the call, so these temporaries may end with the statement.
    view_show_error(ApplicationTitle().c_str(), ErrorBoxText(message).c_str());
}

void WebView::Beep() {
    view_beep();
}

void WebView::Pause(int milliseconds) {
    view_pause(milliseconds);
}

PostToOwner WebView::PostToWindowThread() {
    // The weak pointer does not keep the view's token alive. It is checked when the task runs, not
    // when it is posted, so a task still waiting when the view ends is dropped.
    return [alive = std::weak_ptr(alive_)](std::function<void()> task) {
        // The callback can carry only a plain pointer, so the function goes on the heap and
        // runPosted frees it. Even with a delay of 0 it runs from the event loop, after the
        // posting code has returned.
        emscripten_async_call(runPosted, new std::function<void()>([alive, task = std::move(task)] {
                                  if (alive.lock())
                                      task();
                              }),
                              0);
    };
}
