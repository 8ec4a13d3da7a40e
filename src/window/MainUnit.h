#pragma once

#include "config/DeviceSettings.h"
#include "config/FixedList.h"
#include "midi/MidiOutput.h"
#include "settings/SettingsLocation.h"
#include "window/MouseButton.h"

#include <functional>
#include <string>
#include <vector>

class MainView;
class MidiSystem;

// The utility's one window, without its toolkit: the handlers tie the controls (through the
// view), the message, the timing text, the MIDI port and the settings file together. Every call
// comes on the window's thread. The On... calls are the view's events: each runs its handler and
// sends what the handler raised to the view's error box, and goes no further.
class TMainUnit final {
public:
    // Runs FormCreate; the view's controls hold their starting values already.
    TMainUnit(MidiSystem& midi, MainView& view, std::function<SettingsLocation()> settingsPath);
    // Runs FormDestroy.
    ~TMainUnit();
    TMainUnit(const TMainUnit&) = delete;
    TMainUnit& operator=(const TMainUnit&) = delete;

    TMidiOutput MidiOutput;

    // Shown for a send on entry 0 where that entry is the program's own virtual output (its
    // service counts connections) and nothing is connected to it: the bytes would reach no one.
    static constexpr const char* UnconnectedVirtualOutputText =
        "Nothing is connected to the dodoraz virtual output: choose the device's port in the "
        "list, or connect the virtual output to the device";

    // Handlers, callable directly as the handlers themselves call each other; they raise.
    void FormCreate();
    void MIDIOutComboChange();
    void FormDestroy();
    void SendBtnMouseDown(MouseButton button, int x, int y);
    void ByteComboDropDown();
    void Timer1Timer();
    void SRBarChange();
    void StoreINI();
    void ReadINI();
    void FormClose();
    void FormShow();

    // The view's events.
    // The window is shown (not restored by the window system). True on the first show only,
    // which alone runs FormShow.
    bool OnShow();
    // A close is asked for, by the user through the window system (byUser) or by the program.
    // False refuses it: the window stays.
    bool OnCloseQuery(bool byUser);
    void OnPortListChange();        // the user changed the port list's selection
    void OnPortListDropDown();      // the port list is about to open
    void OnPortListPick(int index); // the user picked an entry of the opened list, maybe the same
    void OnSendBtnMouseDown(MouseButton button, int x, int y);
    void OnTimer1();
    void OnSRBarChange(); // the slider may have moved

    // The values the controls hold now.
    TDeviceSettings CurrentSettings() const;

    // The user's session ends (logoff, shutdown, a termination signal): the close that ends the
    // program writes nothing. A close asked for through the window system still writes.
    void EndSession() { sessionEnding_ = true; }

private:
    bool portNeedsReopen() const;
    void setSliderPosition(int position);
    // Runs one handler; shows what it raised. True when it returned normally.
    template <typename Handler> bool guarded(Handler&& handler);

    MainView& view_;
    std::function<SettingsLocation()> settingsPath_; // asked at every use
    bool shown_ = false;
    bool started_ = false; // creation and the first show are over, or each start box shows
    // The texts shown while starting: a cause that the creation and the first show both meet
    // (no MIDI service) shows one box, not one for each.
    std::vector<std::string> startTexts_;
    bool sessionEnding_ = false;
    int sliderPosition_;          // SRBar's position at its last change, 0..MaxScanrate
    int entryAtDropDown_ = -1;    // the port entry chosen when the list last opened
    int storedPortEntry_ = -1;    // the port entry the settings file names
    const bool reopenClosedPort_; // a send with no port open first opens the chosen one again
    std::string missingPort_;     // the chosen port, while it is not there (unplugged)
};
