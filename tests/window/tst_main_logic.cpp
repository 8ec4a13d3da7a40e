#include "config/ConfigMessage.h"
#include "config/ScanTiming.h"
#include "midi/PortListControl.h"
#include "settings/SettingsFile.h"
#include "support/FakeMidiSystem.h"
#include "support/ScratchSettingsFile.h"
#include "support/VectorPortList.h"
#include "window/ControlLists.h"
#include "window/ErrorBoxText.h"
#include "window/MainUnit.h"
#include "window/MainView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The window's behaviour without a toolkit: TMainUnit drives a fake view, whose controls are
// plain values, and a scripted MIDI service.

using Log = std::vector<std::string>;
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(TDeviceSettings)
Q_DECLARE_METATYPE(MouseButton)

namespace {

// Entries of the log from position `from` on.
Log since(const Log& log, std::size_t from) {
    return Log(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
}

QStringList texts(const std::vector<std::string>& entries) {
    QStringList list;
    for (const std::string& entry : entries)
        list << QString::fromStdString(entry);
    return list;
}

// The bytes as `dodoraz show` prints them: two hexadecimal digits each, one blank between.
QString hex(const std::vector<std::uint8_t>& bytes) {
    QStringList text;
    for (std::uint8_t b : bytes)
        text << QString::asprintf("%02X", b);
    return text.join(' ');
}

// Stands by a FIFO: a reader that still waits in open() for a writer after `ms` gets one (opened
// and closed again, as often as needed until stop()), so that the test goes on and can tell.
class WriterAfter {
public:
    WriterAfter(const QString& fifo, int ms)
        : path_(QFile::encodeName(fifo))
        , thread_([this, ms] { run(ms); }) {}
    ~WriterAfter() { stop(); }

    // True when some reader had to be given a writer.
    bool stop() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return gaveWriter_;
    }

private:
    void run(int ms) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; }))
            return;
        while (!done_) {
            // Opens only while a reader has the FIFO open or waits in open() for a writer.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                gaveWriter_ = true;
                ::close(fd);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
        }
    }

    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool gaveWriter_ = false;
    std::thread thread_;
};

// The window's controls as values, with the Qt window's starting values; the error box, the pause
// and the beep go to the log as the Qt window's test services write them.
class FakeView final : public MainView {
public:
    FakeView(Log& log, QStringList& errors)
        : log_(log)
        , errors_(errors) {}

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
        errors_ << QString::fromStdString(message);
        log_.push_back("error " + message);
    }
    void Beep() override { log_.push_back("beep"); }
    void Pause(int milliseconds) override {
        log_.push_back("sleep " + std::to_string(milliseconds));
    }
    PostToOwner PostToWindowThread() override {
        return [](std::function<void()> task) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task),
                                      Qt::QueuedConnection);
        };
    }

private:
    Log& log_;
    QStringList& errors_;
};

} // namespace

class TestMainLogic : public QObject {
    Q_OBJECT

    FakeMidiSystem sys;
    ScratchSettingsFile ini;
    const QString& iniPath = ini.path;
    QStringList errors;
    std::unique_ptr<FakeView> view;

    std::unique_ptr<TMainUnit> makeWindow(bool show = true) {
        view = std::make_unique<FakeView>(sys.log, errors);
        auto w = std::make_unique<TMainUnit>(
            sys, *view, [this] { return std::filesystem::path(iniPath.toStdString()); });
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

private slots:
    void init() {
        sys = FakeMidiSystem{};
        sys.devices = {"Synth A", "Interface B", "Interface B"};
        ini.reset();
        errors.clear();
        SetDecimalSymbol(".");
    }

    void listEntries() {
        QCOMPARE(texts(ModeEntries()),
                 QStringList({"Changeover key contacts", "Parallel key contacts",
                              "Changeover stop contacts (since 3.2018)"}));
        QCOMPARE(texts(CurveEntries()),
                 QStringList({"Curve 0 (Linear)", "Curve 1 (Logarithmic)", "Curve 2 (Exponential)",
                              "Curve 3 (S-type)", "Curve 4 (N-type)", "Curve 5 (Custom1)",
                              "Curve 6 (Custom2)", "Curve 7 (Custom3)", ""}));
        QStringList channels;
        for (int i = 1; i <= 16; ++i)
            channels << QString::number(i);
        QCOMPARE(texts(ChannelEntries()), channels);
        const QStringList controllers = texts(ControllerEntries());
        QCOMPARE(controllers.size(), 128);
        QCOMPARE(controllers.filter(QRegularExpression("^\\d+:$")).size(), 61);
        const std::map<int, QString> spot{{0, "0:Bank select"},
                                          {3, "3:"},
                                          {7, "7:Volume (coarse)"},
                                          {15, "15:Sider 2 (coarse)"},
                                          {32, "32:Bank select (fine)"},
                                          {65, "65:Portamento  on/off"},
                                          {80, "80:General purpose button 1 on/off"},
                                          {97, "97:Data entry -1"},
                                          {127, "127:Poly operation"}};
        for (const auto& [n, text] : spot)
            QCOMPARE(controllers[n], text);
        for (int n = 0; n < 128; ++n)
            QVERIFY(controllers[n].startsWith(QString::number(n) + ":"));
        auto w = makeWindow(false);
        QVERIFY(view->ports.entries == (std::vector<std::string>{"Default output", "Synth A",
                                                                 "Interface B", "Interface B"}));
    }

    // Creation: the port list built and the mapper opened; the other controls keep their
    // starting values.
    void creation() {
        auto w = makeWindow(false);
        QVERIFY(sys.log ==
                (Log{"count", "count", "describe -1", "count", "describe 0", "count", "describe 1",
                     "count", "describe 2", "count", "describe -1", "open -1"}));
        QCOMPARE(view->ports.selected, 0);
        QCOMPARE(view->selections.at(FixedList::ModeCBox), -1);
        QCOMPARE(view->slider, 0);
        QCOMPARE(view->timingText, std::string("..."));
        QCOMPARE(view->selections.at(FixedList::RCBox), -1);
        QCOMPARE(view->selections.at(FixedList::MCBox), 0);
        QCOMPARE(view->selections.at(FixedList::P1Box), 0);
        QCOMPARE(view->caption, std::string("Send Configuration!"));
        QVERIFY(!view->timerActive);
        QVERIFY(errors.isEmpty());
    }

    void creationWithRefusedDevice() {
        sys.refuseDescribe = {1};
        auto w = makeWindow();
        QCOMPARE(errors.value(0), QString("The service refused"));
        QVERIFY(view->ports.entries == (std::vector<std::string>{"Default output", "Synth A"}));
        // The show still reads the settings and switches to the stored entry.
        QCOMPARE(view->ports.selected, 0);
        QCOMPARE(sys.lastOpenDevice(), std::string("-1"));
        QVERIFY(view->visible);
    }

    void firstStartWithoutSettingsFile() {
        auto w = makeWindow();
        const TDeviceSettings defaults;
        QCOMPARE(w->CurrentSettings(), defaults);
        QCOMPARE(view->timingText, std::string("7000.80 uS / 142.84 Hz"));
        QCOMPARE(selectedText(FixedList::ModeCBox, ModeEntries()),
                 std::string("Changeover key contacts"));
        QCOMPARE(selectedText(FixedList::P3Box, ControllerEntries()), std::string("9:"));
        QVERIFY(!QFile::exists(iniPath));
        QVERIFY(close(*w));
        QCOMPARE(
            ini.read(),
            QByteArray("[MIDI I/O]\nMIDIOutIDX=0\n[Settings]\nScanmatrix Type=0\nScanrate=1\n"
                       "Response Curve=0\nMIDI Channel=0\nPot1 Controller=7\nPot2 Controller=8\n"
                       "Pot3 Controller=9\n"));
    }

    // Showing: read the file, refresh the text, one port switch.
    void showReadsSettingsThenSwitchesOnce() {
        ini.write(
            "[MIDI I/O]\nMIDIOutIDX=3\n[Settings]\nScanmatrix Type=2\nScanrate=8192\nResponse "
            "Curve=8\n"
            "MIDI Channel=15\nPot1 Controller=127\nPot2 Controller=0\nPot3 Controller=64\n");
        auto w = makeWindow(false);
        const std::size_t mark = sys.log.size();
        show(*w);
        QVERIFY(since(sys.log, mark) == (Log{"close -1", "count", "describe 2", "open 2"}));
        QCOMPARE(w->CurrentSettings(), (TDeviceSettings{3, 2, 8192, 8, 15, 127, 0, 64}));
        QCOMPARE(view->timingText, std::string("3724.40 uS / 268.50 Hz"));
        QCOMPARE(selectedText(FixedList::RCBox, CurveEntries()), std::string());
        QCOMPARE(selectedText(FixedList::ModeCBox, ModeEntries()),
                 std::string("Changeover stop contacts (since 3.2018)"));
        // A second show (after a restore) reads nothing again.
        QVERIFY(!w->OnShow());
        QCOMPARE(sys.log.size(), mark + 4);
    }

    void showWithValuesOutsideTheLists() {
        ini.write("[MIDI I/O]\nMIDIOutIDX=99\n[Settings]\nScanmatrix Type=3\nScanrate=99999\n"
                  "MIDI Channel=16\nPot1 Controller=-1\nPot2 Controller=$FFFFFFFF\nPot3 "
                  "Controller=-2147483648\n");
        auto w = makeWindow();
        QCOMPARE(w->CurrentSettings(), (TDeviceSettings{-1, -1, 16383, 0, -1, -1, -1, -1}));
        QCOMPARE(selectedText(FixedList::ModeCBox, ModeEntries()), std::string());
        QCOMPARE(view->timingText, std::string("448.00 uS / 2232.14 Hz"));
        // No entry selected: device -2 is asked for and refused; the error is shown, no port open.
        QCOMPARE(errors, QStringList{"The specified device identifier is out of range"});
        QVERIFY(sys.openPorts.empty());
        QVERIFY(close(*w));
        QVERIFY(ini.read().contains("MIDIOutIDX=-1\n"));
        QVERIFY(ini.read().contains("Scanrate=16383\n"));
        QVERIFY(ini.read().contains("MIDI Channel=-1\n"));
    }

    // Something other than a regular file in the settings file's place: the window shows at
    // once with the defaults (nothing waits for a FIFO's writer), and the close is refused as
    // for any file that cannot be written, the window staying open.
    void settingsFileNotRegular_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("device, through a link") << "device";
        QTest::newRow("folder") << "folder";
    }
    void settingsFileNotRegular() {
        QFETCH(QString, kind);
        const QByteArray path = QFile::encodeName(iniPath);
        if (kind == "fifo")
            QVERIFY(::mkfifo(path.constData(), 0600) == 0);
        else if (kind == "device")
            QVERIFY(QFile::link("/dev/null", iniPath));
        else
            QVERIFY(QDir().mkdir(iniPath));
        struct Remove {
            QString path;
            ~Remove() {
                QFile::remove(path);
                QDir().rmdir(path);
            }
        } remove{iniPath};
        WriterAfter writer(iniPath, 5000);
        auto w = makeWindow();
        QVERIFY(view->visible);
        QCOMPARE(w->CurrentSettings(), TDeviceSettings{});
        QCOMPARE(view->timingText, std::string("7000.80 uS / 142.84 Hz"));
        QCOMPARE(errors, QStringList());
        QVERIFY(!close(*w));
        QVERIFY(view->visible);
        QCOMPARE(errors, QStringList{"Unable to write to " + iniPath});
        QVERIFY2(!writer.stop(), "the window waited for a writer of the FIFO");
        struct stat st {};
        QVERIFY(::stat(path.constData(), &st) == 0);
        QVERIFY(kind == "fifo"     ? S_ISFIFO(st.st_mode)
                : kind == "device" ? S_ISCHR(st.st_mode)
                                   : S_ISDIR(st.st_mode));
    }

    // The window and `dodoraz show` take the same values from a file: a stored number that names
    // no entry of its list leaves that list empty and sends 0x7F, the scan rate is clamped to the
    // slider's range.
    void windowAndCommandLineSendTheSame_data() {
        QTest::addColumn<QByteArray>("settings"); // the [Settings] section's lines
        QTest::addColumn<TDeviceSettings>("shown");
        QTest::newRow("in the lists")
            << QByteArray("Scanmatrix Type=2\nScanrate=11103\nResponse Curve=5\nMIDI Channel=3\n"
                          "Pot1 Controller=20\nPot2 Controller=21\nPot3 Controller=22\n")
            << TDeviceSettings{1, 2, 11103, 5, 3, 20, 21, 22};
        QTest::newRow("the lists' last entries")
            << QByteArray("Scanmatrix Type=2\nScanrate=16383\nResponse Curve=8\nMIDI Channel=15\n"
                          "Pot1 Controller=127\nPot2 Controller=127\nPot3 Controller=127\n")
            << TDeviceSettings{1, 2, 16383, 8, 15, 127, 127, 127};
        QTest::newRow("one past the lists' ends")
            << QByteArray("Scanmatrix Type=3\nScanrate=16384\nResponse Curve=9\nMIDI Channel=16\n"
                          "Pot1 Controller=128\nPot2 Controller=128\nPot3 Controller=128\n")
            << TDeviceSettings{1, -1, 16383, -1, -1, -1, -1, -1};
        // Seven bits of these would name an entry.
        QTest::newRow("far past the ends")
            << QByteArray("Scanmatrix Type=130\nScanrate=99999\nResponse Curve=137\n"
                          "MIDI Channel=143\nPot1 Controller=255\nPot2 Controller=200\n"
                          "Pot3 Controller=1000\n")
            << TDeviceSettings{1, -1, 16383, -1, -1, -1, -1, -1};
        QTest::newRow("negative")
            << QByteArray("Scanmatrix Type=-1\nScanrate=-5\nResponse Curve=-2\nMIDI Channel=-16\n"
                          "Pot1 Controller=-1\nPot2 Controller=-128\n"
                          "Pot3 Controller=-2147483648\n")
            << TDeviceSettings{1, -1, 0, -1, -1, -1, -1, -1};
        QTest::newRow("hexadecimal")
            << QByteArray("Scanmatrix Type=$1\nScanrate=x3FFF\nMIDI Channel=0x0F\n"
                          "Pot1 Controller=$FFFFFFFF\nPot2 Controller=$7F\n")
            << TDeviceSettings{1, 1, 16383, 0, 15, -1, 127, 9};
        QTest::newRow("missing and unusable values")
            << QByteArray("Scanmatrix Type=one\nMIDI Channel=\nPot1 Controller=7 8\n")
            << TDeviceSettings{1, 0, 1, 0, 0, 7, 8, 9};
    }
    void windowAndCommandLineSendTheSame() {
        QFETCH(QByteArray, settings);
        QFETCH(TDeviceSettings, shown);
        ini.write("[MIDI I/O]\nMIDIOutIDX=1\n[Settings]\n" + settings);
        auto w = makeWindow();
        QCOMPARE(w->CurrentSettings(), shown);
        press(*w);
        sys.completeAllFromServiceThread();
        QCOMPARE(errors, QStringList());
        QCOMPARE(sys.sent.size(), std::size_t(1));

        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C.UTF-8"); // the decimal point the window uses here
        cli.setProcessEnvironment(env);
        cli.start(DODORAZ_EXE, {"show", "--settings", iniPath});
        if (!cli.waitForFinished(30000))
            cli.kill();
        QCOMPARE(cli.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split('\n');
        QCOMPARE(lines.value(0), hex(sys.sent[0]));
        QCOMPARE(lines.value(1), QString::fromStdString(view->timingText));
    }

    // Without any MIDI service the port list stays empty: the close keeps the stored port and
    // writes the other values as always. A list that was built keeps what it chose.
    void closeKeepsPortOfUnbuiltList_data() {
        QTest::addColumn<bool>("service");
        QTest::addColumn<QByteArray>("stored"); // the [MIDI I/O] section's lines
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("no service")
            << false << QByteArray("MIDIOutIDX=2\n") << QByteArray("MIDIOutIDX=2\n");
        QTest::newRow("no service, beyond any list")
            << false << QByteArray("MIDIOutIDX=99\n") << QByteArray("MIDIOutIDX=99\n");
        QTest::newRow("no service, none stored")
            << false << QByteArray() << QByteArray("MIDIOutIDX=0\n");
        QTest::newRow("service") << true << QByteArray("MIDIOutIDX=2\n")
                                 << QByteArray("MIDIOutIDX=2\n");
        QTest::newRow("service, beyond its list")
            << true << QByteArray("MIDIOutIDX=99\n") << QByteArray("MIDIOutIDX=-1\n");
    }
    void closeKeepsPortOfUnbuiltList() {
        QFETCH(bool, service);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, written);
        ini.write("[MIDI I/O]\n" + stored + "[Settings]\nScanrate=5\n");
        if (!service)
            sys.refuseDescribe = {-1};
        auto w = makeWindow();
        QCOMPARE(view->ports.EntryCount(), service ? 4 : 0);
        errors.clear();
        moveSlider(*w, 300);
        view->selections[FixedList::MCBox] = 9;
        QVERIFY(close(*w));
        QCOMPARE(errors, QStringList());
        QCOMPARE(ini.read(), "[MIDI I/O]\n" + written +
                                 "[Settings]\nScanrate=300\nScanmatrix Type=0\nResponse Curve=0\n"
                                 "MIDI Channel=9\nPot1 Controller=7\nPot2 Controller=8\n"
                                 "Pot3 Controller=9\n");
    }

    void showAtPositionZeroStillRefreshesText() {
        ini.write("[Settings]\nScanrate=0\n");
        auto w = makeWindow();
        QCOMPARE(view->timingText, std::string("7001.20 uS / 142.83 Hz"));
    }

    // The view tells of every notification of the slider; only a real move changes the text.
    void sliderChangeOnlyOnRealChange() {
        auto w = makeWindow();
        view->timingText = "marker";
        moveSlider(*w, view->slider);
        QCOMPARE(view->timingText, std::string("marker"));
        moveSlider(*w, 16383);
        QCOMPARE(view->timingText, std::string("448.00 uS / 2232.14 Hz"));
    }

    // The opened port list is as wide as its widest entry's text plus 25 pixels.
    void byteComboDropDown_data() {
        QTest::addColumn<std::vector<std::string>>("devices");
        QTest::addColumn<int>("width"); // pixels, 6 for each character of the widest entry
        QTest::newRow("default output widest") << std::vector<std::string>{"Short"} << 6 * 14 + 25;
        QTest::newRow("a device widest")
            << std::vector<std::string>{"A", "A much longer port name"} << 6 * 23 + 25;
    }
    void byteComboDropDown() {
        QFETCH(std::vector<std::string>, devices);
        QFETCH(int, width);
        sys.devices = devices;
        auto w = makeWindow();
        QCOMPARE(view->droppedWidth, 0);
        w->OnPortListDropDown();
        QCOMPARE(view->droppedWidth, width);
        QVERIFY(errors.isEmpty());
    }

    // The send: message, pause, beep, caption, timer, in that order; any button sends.
    void sendAction_data() {
        QTest::addColumn<MouseButton>("button");
        QTest::newRow("left") << MouseButton::Left;
        QTest::newRow("right") << MouseButton::Right;
        QTest::newRow("middle") << MouseButton::Middle;
    }
    void sendAction() {
        QFETCH(MouseButton, button);
        auto w = makeWindow();
        view->selections[FixedList::RCBox] = 3;
        view->selections[FixedList::P2Box] = 100;
        const std::size_t mark = sys.log.size();
        press(*w, button);
        QVERIFY(since(sys.log, mark) == (Log{"send -1", "sleep 200", "beep"}));
        QCOMPARE(view->caption, std::string("Done!"));
        QVERIFY(view->timerActive);
        sys.completeAllFromServiceThread();
        const ConfigMessage expected =
            BuildConfigMessage(TDeviceSettings{0, 0, 1, 3, 0, 7, 100, 9});
        QCOMPARE(sys.sent.size(), std::size_t(1));
        QVERIFY(
            std::equal(expected.begin(), expected.end(), sys.sent[0].begin(), sys.sent[0].end()));
        QTRY_COMPARE(w->MidiOutput.PendingBuffers(), std::size_t(0));
    }

    // A second press while "Done!" shows sends again but leaves the running timer alone; the
    // first tick ends the feedback.
    void feedbackStates() {
        auto w = makeWindow();
        press(*w);
        QCOMPARE(view->timerStarts, 1);
        const std::size_t mark = sys.log.size();
        press(*w);
        QVERIFY(since(sys.log, mark) == (Log{"send -1", "sleep 200", "beep"}));
        QCOMPARE(view->timerStarts, 1);
        QCOMPARE(view->caption, std::string("Done!"));
        w->OnTimer1();
        QCOMPARE(view->caption, std::string("Send Configuration!"));
        QVERIFY(!view->timerActive);
    }

    // The MIDI service went away under the open port and came back, perhaps with other ports:
    // one press reopens the chosen port by its name (or says it is gone) before sending.
    void sendAfterServiceCameBack_data() {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<std::vector<std::string>>("devicesAfter");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<QString>("sentTo"); // device number, or "" for nothing sent
        QTest::addColumn<QString>("error");

        const std::vector<std::string> same{"Synth A", "Interface B", "Interface B"};
        QTest::newRow("same ports") << 3 << same << 3 << "2"
                                    << "";
        QTest::newRow("ports moved")
            << 1 << std::vector<std::string>{"New C", "Synth A"} << 2 << "1"
            << "";
        QTest::newRow("twin names keep their place")
            << 3 << std::vector<std::string>{"Interface B", "Interface B", "Interface B"} << 3
            << "2"
            << "";
        QTest::newRow("port gone") << 1 << std::vector<std::string>{"Interface B"} << -1 << ""
                                   << "The MIDI output port \"Synth A\" is no longer there";
        QTest::newRow("service still away") << 1 << same << 1 << ""
                                            << "The service refused";
    }

    void sendAfterServiceCameBack() {
        QFETCH(int, chosen);
        QFETCH(std::vector<std::string>, devicesAfter);
        QFETCH(int, selectedAfter);
        QFETCH(QString, sentTo);
        QFETCH(QString, error);
        ini.write("[MIDI I/O]\nMIDIOutIDX=" + QByteArray::number(chosen) + "\n");
        auto w = makeWindow();
        QCOMPARE(view->ports.selected, chosen);
        sys.loseService();
        sys.devices = devicesAfter;
        if (error == "The service refused")
            sys.refuseDescribe = {-1};
        const std::size_t mark = sys.log.size();
        press(*w);
        const Log log = since(sys.log, mark);
        const auto sent = std::find_if(
            log.begin(), log.end(), [](const std::string& e) { return e.rfind("send", 0) == 0; });
        QCOMPARE(sent == log.end() ? QString() : QString::fromStdString(sent->substr(5)), sentTo);
        QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(view->ports.selected, selectedAfter);
        if (error.isEmpty()) {
            std::vector<std::string> expected{"Default output"};
            expected.insert(expected.end(), devicesAfter.begin(), devicesAfter.end());
            QVERIFY(view->ports.entries == expected);
        }
    }

    // The chosen device is unplugged while the window is open: the next press shows the box that
    // names it and sends nothing, also while it stays away; once it is back, perhaps under other
    // sequencer numbers, the next press finds it by name and sends to it, with no other step.
    void sendAfterDeviceCameBack_data() {
        QTest::addColumn<std::string>("backAs");
        QTest::addColumn<int>("entryAfter");
        QTest::newRow("same name") << std::string("Interface C 24:0") << 4;
        QTest::newRow("other sequencer numbers") << std::string("Interface C 28:0") << 4;
    }

    void sendAfterDeviceCameBack() {
        QFETCH(std::string, backAs);
        QFETCH(int, entryAfter);
        sys.devices = {"Synth A 20:0", "Other 21:0", "Interface C 24:0"};
        ini.write("[MIDI I/O]\nMIDIOutIDX=3\n");
        auto w = makeWindow();
        QCOMPARE(sys.lastOpenDevice(), std::string("2"));

        sys.unplug("Interface C 24:0");
        const QString gone = "The MIDI output port \"Interface C 24:0\" is no longer there";
        for (int attempt = 0; attempt < 2; ++attempt) {
            press(*w);
            QCOMPARE(sys.inFlightCount(), std::size_t(0));
            QCOMPARE(errors, QStringList{gone});
            QCOMPARE(view->caption, std::string("Send Configuration!"));
            errors.clear();
        }

        // Another device came meanwhile, where the stored entry's number now points.
        sys.devices.push_back("New D 22:0");
        sys.devices.push_back(backAs);
        const std::size_t mark = sys.log.size();
        press(*w);
        QVERIFY(errors.isEmpty());
        QCOMPARE(sys.inFlightCount(), std::size_t(1));
        QCOMPARE(since(sys.log, mark).back(), std::string("beep"));
        QCOMPARE(sys.lastOpenDevice(), std::string("3"));
        QCOMPARE(view->ports.selected, entryAfter);
        QCOMPARE(view->ports.EntryText(view->ports.selected), backAs);

        // A pick in the meantime replaces the wish: the port that went away is not sought again.
        sys.unplug(backAs);
        press(*w);
        errors.clear();
        view->ports.SelectEntry(1);
        w->MIDIOutComboChange();
        QVERIFY(errors.isEmpty());
        QCOMPARE(sys.lastOpenDevice(), std::string("0"));
    }

    // Picking the entry that is already chosen: nothing while its port is fine; after the
    // service went away, the pick reopens it.
    void pickingTheSameEntry() {
        ini.write("[MIDI I/O]\nMIDIOutIDX=1\n");
        auto w = makeWindow();
        const auto pickChosen = [&] {
            w->OnPortListDropDown();
            w->OnPortListPick(view->ports.selected); // the same entry: no change event
        };
        std::size_t mark = sys.log.size();
        pickChosen();
        QCOMPARE(since(sys.log, mark), Log{});
        sys.loseService();
        mark = sys.log.size();
        pickChosen();
        const Log log = since(sys.log, mark);
        QCOMPARE(log.front(), std::string("close lost"));
        QCOMPARE(log.back(), std::string("open 0"));
        QCOMPARE(errors, QStringList());
        QCOMPARE(view->ports.selected, 1);
    }

    // No service when the window was made: the list stayed empty, and the stored choice waits
    // for the first press after the service is there.
    void storedPortTakenOnceServiceIsThere() {
        ini.write("[MIDI I/O]\nMIDIOutIDX=2\n");
        sys.refuseDescribe = {-1};
        auto w = makeWindow();
        QCOMPARE(view->ports.EntryCount(), 0);
        QVERIFY(!errors.isEmpty());
        errors.clear();
        sys.refuseDescribe.clear();
        press(*w);
        QCOMPARE(errors, QStringList());
        QCOMPARE(view->ports.selected, 2);
        QCOMPARE(sys.log.back(), std::string("beep"));
        QVERIFY(std::find(sys.log.begin(), sys.log.end(), "send 1") != sys.log.end());
    }

    void sendWithoutPortShowsError() {
        sys.refuseOpen = {-1, 0, 1, 2};
        auto w = makeWindow();
        QVERIFY(errors.isEmpty()); // a port that does not open is not reported
        const std::size_t mark = sys.log.size();
        press(*w);
        // The press tries the chosen port once more, and says which port does not open.
        const Log log = since(sys.log, mark);
        QVERIFY(std::none_of(log.begin(), log.end(),
                             [](const std::string& e) { return e.rfind("send", 0) == 0; }));
        QCOMPARE(errors, QStringList{"The MIDI output port \"Default output\" cannot be opened"});
        QCOMPARE(view->caption, std::string("Send Configuration!"));
        QVERIFY(!view->timerActive);
    }

    // A close that cannot write shows the error and keeps the window; once writable it closes.
    void closeAbandonedAndRetried() {
        ini.write("[Settings]\nScanrate=5\n");
        auto w = makeWindow();
        moveSlider(*w, 300);
        QVERIFY(QFile::setPermissions(iniPath, QFile::ReadOwner));
        QVERIFY(!close(*w));
        QVERIFY(view->visible);
        QCOMPARE(errors, QStringList{"Unable to write to " + iniPath});
        QCOMPARE(ini.read(), QByteArray("[Settings]\nScanrate=5\n"));
        QVERIFY(!sys.openPorts.empty()); // the port stays open

        QVERIFY(QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(close(*w));
        QCOMPARE(ReadSettings(iniPath.toStdString()).Scanrate, 300);
    }

    void closeBeforeShownWritesNothing() {
        ini.write("[Settings]\nScanrate=5\n");
        auto w = makeWindow(false);
        QVERIFY(close(*w));
        QCOMPARE(ini.read(), QByteArray("[Settings]\nScanrate=5\n"));
    }

    void sessionEndWritesNothingButClosesPort() {
        auto w = makeWindow();
        w->EndSession();
        QVERIFY(close(*w));
        QVERIFY(!QFile::exists(iniPath));
        QVERIFY(!sys.openPorts.empty());
        w.reset();
        QVERIFY(sys.openPorts.empty());
    }

    // A logoff that the user cancelled leaves the program running: a later close that the user
    // asks for through the window system writes the settings as always.
    void closeAfterCancelledLogoffWrites() {
        auto w = makeWindow();
        w->EndSession();
        moveSlider(*w, 77);
        QVERIFY(w->OnCloseQuery(true));
        QCOMPARE(ReadSettings(iniPath.toStdString()).Scanrate, 77);
    }

    void destructionClosesPortAndShowsRefusal() {
        auto w = makeWindow();
        sys.refuseClose = true;
        w.reset();
        QCOMPARE(errors, QStringList{"The service refused"});
    }

    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Invalid device ID"
                                << "Invalid device ID.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("exclamation") << "Done!"
                                     << "Done!";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("parenthesis") << "(x)"
                                     << "(x)";
        QTest::newRow("comma") << "a,"
                               << "a,";
        QTest::newRow("slash, code 47") << "a/"
                                        << "a/.";
        QTest::newRow("digit") << "port 5"
                               << "port 5.";
        QTest::newRow("path") << "Unable to write to /x/zavezudoz.INI"
                              << "Unable to write to /x/zavezudoz.INI.";
        QTest::newRow("beyond ASCII") << "Port \u00e9"
                                      << "Port \u00e9.";
    }
    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(ErrorBoxText(message.toStdString())), shown);
        QCOMPARE(ApplicationTitle(), std::string("dodoraz - Configuration Utility"));
    }
};

QTEST_GUILESS_MAIN(TestMainLogic)
#include "tst_main_logic.moc"
