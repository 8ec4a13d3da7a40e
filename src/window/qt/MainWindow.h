#pragma once

#include "window/MainUnit.h"
#include "window/MainView.h"
#include "window/qt/SystemFunctions.h"

#include <QWidget>
#include <optional>

class MidiSystem;
class ModeComboBox;
class PortComboBox;
class QComboBox;
class QLabel;
class QTimer;
class ScanRateBar;
class SpeedButton;

// The utility's one window in Qt: it builds the controls, hands their events to its TMainUnit
// and carries out what that asks. services give the pause, the beep, the error box and the
// settings file.
class MainWindow final : public QWidget, public MainView {
    Q_OBJECT

public:
    explicit MainWindow(MidiSystem& midi, SystemFunctions services = SystemFunctions::System());
    ~MainWindow() override;

    // The controls, in the order of their declaration; the window owns them.
    QLabel* Label2;
    PortComboBox* MIDIOutCombo;
    SpeedButton* SendBtn;
    QLabel* Label6;
    ScanRateBar* SRBar;
    QLabel* SRLabel;
    QLabel* Label1;
    QComboBox* RCBox;
    QLabel* Label5;
    QComboBox* MCBox;
    QLabel* Label9;
    QComboBox* P1Box;
    QLabel* Label10;
    QComboBox* P2Box;
    QLabel* Label11;
    QComboBox* P3Box;
    ModeComboBox* ModeCBox;
    QLabel* Label3;
    QTimer* Timer1;

    // The window's behaviour.
    TMainUnit& Unit() { return *unit_; }

    // The user's session ends: the close that ends the program writes nothing.
    void EndSession() { unit_->EndSession(); }

    int Selection(FixedList list) const override;
    void Select(FixedList list, int index) override;
    PortListControl& PortList() override;
    int PortEntryTextWidth(int index) const override;
    void SetPortListDroppedWidth(int pixels) override;
    int SliderPosition() const override;
    void SetSliderPosition(int position) override;
    void SetTimingText(const std::string& text) override;
    void SetSendCaption(const std::string& text) override;
    void StartTimer() override;
    void StopTimer() override;
    bool TimerActive() const override;
    void ShowError(const std::string& message) override;
    void Beep() override;
    void Pause(int milliseconds) override;
    PostToOwner PostToWindowThread() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    QComboBox* fixedList(FixedList list) const;

    SystemFunctions services_;
    std::optional<TMainUnit> unit_; // made once the controls are there, gone before them
};
