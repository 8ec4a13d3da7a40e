#include "window/MainUnit.h"

#include "config/ConfigMessage.h"
#include "config/DeviceFields.h"
#include "config/ListIndex.h"
#include "config/ScanTiming.h"
#include "midi/EmidioutputError.h"
#include "midi/PortListControl.h"
#include "midi/PortOperations.h"
#include "settings/SettingsFile.h"
#include "window/ControlLists.h"
#include "window/MainForm.h"
#include "window/MainView.h"

#include <algorithm>
#include <exception>

namespace {

constexpr int DropDownMargin = 25; // pixels beside the widest port entry

} // namespace

TMainUnit::TMainUnit(MidiSystem& midi, MainView& view,
                     std::function<SettingsLocation()> settingsPath)
    : MidiOutput(midi, view.PostToWindowThread())
    , view_(view)
    , settingsPath_(std::move(settingsPath))
    , sliderPosition_(view.SliderPosition())
    , reopenClosedPort_(midi.reopensClosedPort()) {
    // A service that answers for each device number has every refusal at start shown.
    started_ = !midi.startFailuresOnce();
    guarded([this] { FormCreate(); });
}

TMainUnit::~TMainUnit() {
    guarded([this] { FormDestroy(); });
}

template <typename Handler> bool TMainUnit::guarded(Handler&& handler) {
    std::string message;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "Unexpected failure";
    }
    if (!started_) {
        if (std::find(startTexts_.begin(), startTexts_.end(), message) != startTexts_.end())
            return false;
        startTexts_.push_back(message);
    }
    try {
        view_.ShowError(message);
    } catch (...) {
        // Nothing may escape into the view's event loop.
    }
    return false;
}

TDeviceSettings TMainUnit::CurrentSettings() const {
    TDeviceSettings settings;
    for (const DeviceField& field : DeviceFields) {
        switch (field.control) {
        case FieldControl::PortList:
            settings.*field.member = view_.PortList().SelectedEntry();
            break;
        case FieldControl::List:
            settings.*field.member = view_.Selection(field.list);
            break;
        case FieldControl::Slider:
            settings.*field.member = view_.SliderPosition();
            break;
        }
    }
    return settings;
}

void TMainUnit::setSliderPosition(int position) {
    view_.SetSliderPosition(position);
    OnSRBarChange(); // refreshes the text when it moved
}

bool TMainUnit::portNeedsReopen() const {
    return MidiOutput.PortLost() || (!MidiOutput.IsOpen() && reopenClosedPort_);
}

void TMainUnit::FormCreate() {
    BuildPortList(MidiOutput, view_.PortList());
}

void TMainUnit::MIDIOutComboChange() {
    missingPort_.clear(); // a pick replaces a port that went away
    // After the MIDI service stopped or restarted, the list's entries may stand for other ports:
    // the pick goes by the entry's name.
    if (MidiOutput.PortLost())
        ReopenChosenPort(MidiOutput, view_.PortList(), -1, missingPort_);
    else
        SwitchPort(MidiOutput, view_.PortList().SelectedEntry());
}

void TMainUnit::FormDestroy() {
    ClosePort(MidiOutput);
}

void TMainUnit::SendBtnMouseDown(MouseButton, int, int) {
    const ConfigMessage message = BuildConfigMessage(CurrentSettings());
    // A port that went away with its service or its device, or (where the service may come and
    // go) that could not be opened, is opened again by its name first: one press is all it takes
    // once it is back.
    if (portNeedsReopen())
        ReopenChosenPort(MidiOutput, view_.PortList(), storedPortEntry_, missingPort_);
    if (view_.PortList().SelectedEntry() == 0 && MidiOutput.ConnectionCount() == 0)
        throw EmidioutputError(UnconnectedVirtualOutputText);
    MidiOutput.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
    view_.Pause(200);
    view_.Beep();
    view_.SetSendCaption(std::string(MainForm::DoneCaption));
    if (!view_.TimerActive()) // a running timer keeps its count
        view_.StartTimer();
}

void TMainUnit::ByteComboDropDown() {
    const PortListControl& list = view_.PortList();
    int widest = 0;
    for (int i = 0; i < list.EntryCount(); ++i)
        widest = std::max(widest, view_.PortEntryTextWidth(i));
    view_.SetPortListDroppedWidth(widest + DropDownMargin);
}

void TMainUnit::Timer1Timer() {
    view_.StopTimer();
    view_.SetSendCaption(std::string(MainForm::SendCaption));
}

void TMainUnit::SRBarChange() {
    view_.SetTimingText(ScanTimingText(view_.SliderPosition()));
}

void TMainUnit::StoreINI() {
    TDeviceSettings settings = CurrentSettings();
    // A list that could not be built (no MIDI service all along) chose nothing: the file keeps
    // its port.
    if (view_.PortList().EntryCount() == 0)
        settings.PortIndex = storedPortEntry_;
    WriteSettings(settingsPath_(), settings);
}

void TMainUnit::ReadINI() {
    // Each list's value is an entry of it or -1 already; only the port list's length is known here.
    const TDeviceSettings s = ControlValues(ReadSettings(settingsPath_()));
    for (const DeviceField& field : DeviceFields) {
        const std::int32_t value = s.*field.member;
        switch (field.control) {
        case FieldControl::PortList: {
            PortListControl& ports = view_.PortList();
            ports.SelectEntry(IndexOrNone(value, ports.EntryCount()));
            // Kept for a list that could not be built now (no MIDI service yet).
            storedPortEntry_ = value;
            break;
        }
        case FieldControl::List:
            view_.Select(field.list, value);
            break;
        case FieldControl::Slider:
            setSliderPosition(value);
            break;
        }
    }
}

void TMainUnit::FormClose() {
    // Closed before it was ever shown: the controls hold values the user never saw.
    if (!shown_)
        return;
    StoreINI();
}

void TMainUnit::FormShow() {
    ReadINI();
    SRBarChange();
    MIDIOutComboChange();
}

bool TMainUnit::OnShow() {
    if (shown_)
        return false;
    shown_ = true;
    guarded([this] { FormShow(); });
    started_ = true;
    startTexts_.clear();
    return true;
}

bool TMainUnit::OnCloseQuery(bool byUser) {
    // Only the close that ends the session skips the close step: a close the user asks for
    // through the window system still writes, also after a logoff was cancelled.
    if (sessionEnding_ && !byUser)
        return true;
    return guarded([this] { FormClose(); });
}

void TMainUnit::OnPortListChange() {
    guarded([this] { MIDIOutComboChange(); });
}

void TMainUnit::OnPortListDropDown() {
    entryAtDropDown_ = view_.PortList().SelectedEntry();
    guarded([this] { ByteComboDropDown(); });
}

void TMainUnit::OnPortListPick(int index) {
    // Picking the entry that was already chosen changes nothing, unless its port went away with
    // the MIDI service: then the pick brings it back.
    if (index == entryAtDropDown_ && portNeedsReopen())
        guarded([this] { MIDIOutComboChange(); });
}

void TMainUnit::OnSendBtnMouseDown(MouseButton button, int x, int y) {
    guarded([&] { SendBtnMouseDown(button, x, y); });
}

void TMainUnit::OnTimer1() {
    guarded([this] { Timer1Timer(); });
}

void TMainUnit::OnSRBarChange() {
    const int position = view_.SliderPosition();
    if (position == sliderPosition_)
        return;
    sliderPosition_ = position;
    guarded([this] { SRBarChange(); });
}
