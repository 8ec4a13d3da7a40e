#pragma once

#include "app/WindowServices.h"
#include "config/DeviceSettings.h"
#include "midi/MidiOutput.h"

#include <QWidget>
#include <string>

class MidiSystem;
class ModeComboBox;
class PortComboBox;
class QComboBox;
class QLabel;
class QSlider;
class QTimer;
class ScanRateBar;
class SpeedButton;

// The utility's one window: the controls hold the settings, and the handlers tie the message,
// the timing text, the MIDI port and the settings file together. Every handler runs on the
// window's thread; an exception that leaves one goes to services.showError and goes no further.
class TMainUnit final : public QWidget {
    Q_OBJECT

public:
    explicit TMainUnit(MidiSystem& midi, WindowServices services = WindowServices::System());
    ~TMainUnit() override;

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
    TMidiOutput MidiOutput;
    QTimer* Timer1;

    // Handlers, callable directly as the handlers themselves call each other.
    void FormCreate();
    void MIDIOutComboChange();
    void FormDestroy();
    void SendBtnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position);
    void ByteComboDropDown(QComboBox* sender);
    void Timer1Timer();
    void SRBarChange(QSlider* sender);
    void StoreINI();
    void ReadINI();
    void FormClose();
    void FormShow();

    // The values the controls hold now.
    TDeviceSettings CurrentSettings() const;

    // The user's session ends (logoff, shutdown, a termination signal): the close that ends the
    // program writes nothing. A close asked for through the window system still writes.
    void EndSession() { sessionEnding_ = true; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    bool portNeedsReopen() const;
    void setTimingText(const QString& text);
    // Runs one handler; shows what it raised. True when it returned normally.
    template <typename Handler> bool guarded(Handler&& handler);

    WindowServices services_;
    bool shown_ = false;
    bool sessionEnding_ = false;
    int entryAtDropDown_ = -1; // the port entry chosen when the list last opened
    int storedPortEntry_ = -1; // the port entry the settings file names
    std::string missingPort_;  // the chosen port, while it is not there (unplugged)
};
