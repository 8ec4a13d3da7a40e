/*
 * Drives the Qt main window through its controls against a fake MIDI system and checks what the
 * user sees, what the MIDI service is asked for and what the settings file holds afterwards. The
 * pause, the beep and the error box are replaced by functions that write to the same log as the
 * fake's own calls, so one log shows the order of them all. Many tests note the log's size, act,
 * and compare the entries that follow. The state is shared by the tests and reset before each one;
 * a window reads its settings only at its first show, so a file must be written before that.
 */
#include "app/ErrorBox.h"
#include "app/MainUnit.h"
#include "app/ModeComboBox.h"
#include "app/PortComboBox.h"
#include "app/ScanRateBar.h"
#include "app/SpeedButton.h"
#include "config/ConfigMessage.h"
#include "config/ScanTiming.h"
#include "settings/SettingsFile.h"
#include "support/FakeMidiSystem.h"
#include "window/ControlLists.h"
#include "window/ErrorBoxText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using Log = std::vector<std::string>;
// Makes both types usable as columns of the data tables: the port lists of
// sendAfterServiceCameBack() and the expected settings of windowAndCommandLineSendTheSame().
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(TDeviceSettings)

namespace {

// Entries of the log from position `from` on.
Log since(const Log& log, std::size_t from) {
    // `from` is the log's size before an action and must not exceed its size now; an action that
    // logged nothing gives an empty log.
    return Log(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
}

QStringList entries(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

QStringList texts(const std::vector<std::string>& list) {
    QStringList converted;
    for (const std::string& entry : list)
        converted << QString::fromStdString(entry);
    return converted;
}

// The bytes as `dodoraz show` prints them: two hexadecimal digits each, one blank between.
QString hex(const std::vector<std::uint8_t>& bytes) {
    QStringList text;
    for (std::uint8_t b : bytes)
        text << QString::asprintf("%02X", b);
    // The bytes 0xF0, 0x0A become "F0 0A", with no blank at the end.
    return text.join(' ');
}

// Stands by a FIFO: a reader that still waits in open() for a writer after `ms` gets one (opened
// and closed again, as often as needed until stop()), so that the test goes on and can tell.
class WriterAfter {
public:
    // Starts watching at once. `ms` is how long a reader may wait before it counts as stuck.
    WriterAfter(const QString& fifo, int ms)
        : path_(QFile::encodeName(fifo))
        , thread_([this, ms] { run(ms); }) {}
    // Ends the thread on every way out of the test, also when a check fails before stop() was
    // called.
    ~WriterAfter() { stop(); }

    // True when some reader had to be given a writer.
    bool stop() {
        {
            // Set under the lock, so that the thread cannot find done_ false and then miss the
            // notification before it begins to wait.
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        // A second call, as from the destructor after an explicit stop(), finds the thread already
        // joined and only returns the flag.
        if (thread_.joinable())
            thread_.join();
        // Read without the lock: the thread has ended, and join() makes its last write visible
        // here.
        return gaveWriter_;
    }

private:
    void run(int ms) {
        std::unique_lock lock(mutex_);
        // The time of grace. A stop() within `ms` ends the thread before it has opened the path
        // even once, and gaveWriter_ stays false.
        if (wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; }))
            return;
        while (!done_) {
            // Opens only while a reader has the FIFO open or waits in open() for a writer.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            // Without a reader, O_NONBLOCK makes the open of a FIFO fail at once instead of
            // waiting here. After a success the close gives the reader its end of file.
            if (fd >= 0) {
                gaveWriter_ = true;
                ::close(fd);
            }
            // The mutex is released during this wait, which is when stop() can set done_;
            // otherwise the next attempt follows after 20 ms.
            wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
        }
    }

    // Encoded once, as open() takes the file name as plain bytes.
    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    // Written by the thread alone, and handed out by stop() after the join.
    bool gaveWriter_ = false;
    // Declared last, because members are initialised in the order of declaration: the thread uses
    // the path, the mutex, the condition and both flags as soon as it starts.
    std::thread thread_;
};

} // namespace

// One object runs all the tests, so the fake, the folder, the path and the list of errors are
// shared between them. Each test's window is a local variable and is gone before init() replaces
// the fake for the next one.
class TestMainWindow : public QObject {
    Q_OBJECT

    FakeMidiSystem sys;
    // Holds the settings file of each test and is deleted together with the test object.
    QTemporaryDir dir;
    QString iniPath;
    // The texts the window would have shown in error boxes, in order. Tests that provoke an error
    // on purpose clear the list before they go on.
    QStringList errors;

    // The functions look up sys, errors and iniPath when they are called, not when they are made.
    // A pause of 200 ms costs no time here and becomes the entry "sleep 200".
    WindowServices services() {
        return {[this](int ms) { sys.log.push_back("sleep " + std::to_string(ms)); },
                [this] { sys.log.push_back("beep"); },
                [this](const QString& message) {
                    errors << message;
                    sys.log.push_back("error " + message.toStdString());
                },
                [this] {
                    return std::filesystem::path(iniPath.toStdString());
                }};
    }

    // With `show` false the window is only constructed, which lets a test look at its state before
    // the settings are read. Otherwise the call waits until the window is active, as the tests
    // with keys and focus depend on that; if it does not become active, a warning is printed and
    // the test goes on.
    std::unique_ptr<TMainUnit> makeWindow(bool show = true) {
        auto w = std::make_unique<TMainUnit>(sys, services());
        if (show) {
            w->show();
            QApplication::setActiveWindow(w.get());
            if (!QTest::qWaitForWindowActive(w.get()))
                qWarning("window not active");
        }
        return w;
    }

    // Replaces the whole file, so the window finds exactly the text given and takes defaults for
    // the lines left out.
    void writeIni(const QByteArray& text) {
        QFile f(iniPath);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // A missing or unreadable file gives the same empty bytes as an empty one; tests that must
    // know whether there is a file ask QFile::exists().
    QByteArray readIni() {
        QFile f(iniPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Press and release go out as two events at one point inside the button. The mouse button can
    // be chosen because the send has to work with each of them.
    void press(TMainUnit& w, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(w.SendBtn, button, {}, QPoint(10, 10));
        QTest::mouseRelease(w.SendBtn, button, {}, QPoint(10, 10));
    }

private slots:
    // Qt Test calls this before every test function and before every row of a data table.
    void init() {
        sys = FakeMidiSystem{};
        // Two devices share a name on purpose: a port looked up by its name alone could not be
        // told from its twin.
        sys.devices = {"Synth A", "Interface B", "Interface B"};
        iniPath = dir.filePath("zavezudoz.INI");
        // An earlier test may have left the file read-only, or a folder in its place. The
        // permissions come first so that the removal can succeed, and rmdir() is there because
        // QFile::remove() does not delete folders. Calls that find nothing to do fail without
        // harm.
        QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(iniPath);
        QDir().rmdir(iniPath);
        errors.clear();
        // This setting lies outside the window and outlives it, and
        // localeChangeRefreshesDecimalSymbol() changes it; the timing texts expected here are
        // written with a full stop.
        SetDecimalSymbol(".");
    }

    void windowProperties() {
        auto w = makeWindow(false);
        QCOMPARE(w->windowTitle(), QString("zerlan Settings utility"));
        QCOMPARE(w->size(), QSize(315, 332));
        // Equal limits keep the user from resizing the window.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w->palette().color(QPalette::Window), QColor(191, 205, 219));
        QCOMPARE(w->font().family(), QString("Tahoma"));
        QCOMPARE(w->font().pixelSize(), 12);
        QCOMPARE(w->Label2->font().family(), QString("MS Sans Serif"));
        QCOMPARE(w->Label2->font().pixelSize(), 13);
        QCOMPARE(w->SRLabel->font().family(), QString("Tahoma"));
        // The icon theme's pictures up to 64 pixels (QIcon never enlarges a picture).
        for (int size : {16, 32, 64})
            QCOMPARE(w->windowIcon().pixmap(size, size).size(), QSize(size, size));
        QCOMPARE(w->windowIcon().pixmap(256, 256).size(), QSize(64, 64));
        QCOMPARE(w->MIDIOutCombo->toolTip(), QString("Use only HARDWARE ports!"));
        QCOMPARE(
            w->SRBar->toolTip(),
            QString("Drag slider to set Scanrate,  use arrow keys or buttons for fine adjustment"));
        QCOMPARE(w->SRBar->minimum(), 0);
        QCOMPARE(w->SRBar->maximum(), 16383);
        QCOMPARE(w->SRBar->singleStep(), 1);
        QCOMPARE(w->SRBar->pageStep(), 1);
        QCOMPARE(w->Timer1->interval(), 300);
        // The button must not take the focus when it is clicked; tabOrder() relies on the same
        // policy to leave it out of the Tab sequence.
        QCOMPARE(w->SendBtn->focusPolicy(), Qt::NoFocus);
        QCOMPARE(QString::fromStdString(ApplicationTitle()),
                 QString("dodoraz - Configuration Utility"));
        // The name taskbars and window lists show for it.
        QCOMPARE(w->windowIconText(), QString("dodoraz - Configuration Utility"));
    }

    void controlPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect"); // width or height 0: sized by its text
        QTest::newRow("Label2") << "Label2" << QRect(12, 12, 0, 0);
        QTest::newRow("MIDIOutCombo") << "MIDIOutCombo" << QRect(116, 12, 189, 20);
        QTest::newRow("Label3") << "Label3" << QRect(12, 40, 0, 0);
        QTest::newRow("ModeCBox") << "ModeCBox" << QRect(56, 40, 249, 22);
        QTest::newRow("Label6") << "Label6" << QRect(12, 76, 0, 0);
        QTest::newRow("SRBar") << "SRBar" << QRect(4, 96, 309, 37);
        QTest::newRow("Label1") << "Label1" << QRect(12, 136, 0, 0);
        QTest::newRow("RCBox") << "RCBox" << QRect(144, 136, 161, 22);
        QTest::newRow("Label5") << "Label5" << QRect(12, 168, 0, 0);
        QTest::newRow("MCBox") << "MCBox" << QRect(144, 168, 161, 22);
        QTest::newRow("Label9") << "Label9" << QRect(12, 204, 0, 0);
        QTest::newRow("P1Box") << "P1Box" << QRect(144, 200, 161, 22);
        QTest::newRow("Label10") << "Label10" << QRect(12, 232, 0, 0);
        QTest::newRow("P2Box") << "P2Box" << QRect(144, 228, 161, 22);
        QTest::newRow("Label11") << "Label11" << QRect(12, 260, 0, 0);
        QTest::newRow("P3Box") << "P3Box" << QRect(144, 256, 161, 22);
        QTest::newRow("SendBtn") << "SendBtn" << QRect(12, 296, 293, 25);
    }
    void controlPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        auto w = makeWindow(false);
        // at() throws for a name that is not in this map, so each name in the data table needs its
        // entry here.
        const std::map<QString, QWidget*> byName{
            {"Label2", w->Label2},   {"MIDIOutCombo", w->MIDIOutCombo},
            {"Label3", w->Label3},   {"ModeCBox", w->ModeCBox},
            {"Label6", w->Label6},   {"SRBar", w->SRBar},
            {"Label1", w->Label1},   {"RCBox", w->RCBox},
            {"Label5", w->Label5},   {"MCBox", w->MCBox},
            {"Label9", w->Label9},   {"P1Box", w->P1Box},
            {"Label10", w->Label10}, {"P2Box", w->P2Box},
            {"Label11", w->Label11}, {"P3Box", w->P3Box},
            {"SendBtn", w->SendBtn}};
        const QRect got = byName.at(name)->geometry();
        QCOMPARE(got.topLeft(), rect.topLeft());
        // Width 0 occurs in the labels' rows alone, which is what makes the cast to QLabel below
        // valid. Their exact width depends on the font, so it only has to be enough for the text.
        if (rect.width() > 0)
            QCOMPARE(got.size(), rect.size());
        else
            QVERIFY(got.width() >= static_cast<QLabel*>(byName.at(name))->sizeHint().width());
    }

    void listEntries() {
        auto w = makeWindow(false);
        QCOMPARE(entries(w->ModeCBox), texts(ModeEntries()));
        QCOMPARE(entries(w->RCBox), texts(CurveEntries()));
        QCOMPARE(entries(w->MCBox), texts(ChannelEntries()));
        QCOMPARE(entries(w->P1Box), texts(ControllerEntries()));
        QCOMPARE(entries(w->P2Box), texts(ControllerEntries()));
        QCOMPARE(entries(w->P3Box), texts(ControllerEntries()));
        // Entry 0 is the default output, so device n stands at entry n + 1: "Synth A" is entry 1,
        // device 0, and the twins are entries 2 and 3, devices 1 and 2.
        QCOMPARE(entries(w->MIDIOutCombo),
                 QStringList({"Default output", "Synth A", "Interface B", "Interface B"}));
        // The casts give the braced list a single element type, as the port list and the mode list
        // are of classes derived from QComboBox.
        for (QComboBox* box :
             {static_cast<QComboBox*>(w->MIDIOutCombo), static_cast<QComboBox*>(w->ModeCBox),
              w->RCBox, w->MCBox, w->P1Box, w->P2Box, w->P3Box})
            QCOMPARE(box->maxVisibleItems(), 8);
        QVERIFY(w->ModeCBox->isEditable());
        QVERIFY(!w->RCBox->isEditable());
        QVERIFY(!w->MIDIOutCombo->isEditable());
    }

    // Creation: the controls' starting values, then the port list built and the mapper opened.
    void creation() {
        auto w = makeWindow(false);
        // The default output counts as device -1. Each of the four entries, -1 to 2, is described
        // once for the list; then the chosen one is described again and opened.
        QVERIFY(sys.log ==
                (Log{"count", "count", "describe -1", "count", "describe 0", "count", "describe 1",
                     "count", "describe 2", "count", "describe -1", "open -1"}));
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 0);
        // No entry is selected yet, although the field already shows the text of entry 0. The
        // selection comes with the settings at the first show.
        QCOMPARE(w->ModeCBox->selectedEntry(), -1);
        QCOMPARE(w->ModeCBox->currentText(), QString("Changeover key contacts"));
        QCOMPARE(w->SRBar->value(), 0);
        QCOMPARE(w->SRLabel->text(), QString("..."));
        QCOMPARE(w->RCBox->currentIndex(), -1);
        QCOMPARE(w->MCBox->currentIndex(), 0);
        QCOMPARE(w->P1Box->currentIndex(), 0);
        QCOMPARE(w->SendBtn->text(), QString("Send Configuration!"));
        QVERIFY(!w->Timer1->isActive());
        QVERIFY(errors.isEmpty());
    }

    void creationWithRefusedDevice() {
        // Describing device 1 fails, and the list ends there: device 2 is missing from it too,
        // although the fake would have described that one.
        sys.refuseDescribe = {1};
        auto w = makeWindow();
        QCOMPARE(errors.value(0), QString("The service refused"));
        QCOMPARE(entries(w->MIDIOutCombo), QStringList({"Default output", "Synth A"}));
        // The show still reads the settings and switches to the stored entry.
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 0);
        // The default output is opened even though the list could not be completed.
        QCOMPARE(sys.lastOpenDevice(), std::string("-1"));
        QVERIFY(w->isVisible());
    }

    void firstStartWithoutSettingsFile() {
        auto w = makeWindow();
        const TDeviceSettings defaults;
        QCOMPARE(w->CurrentSettings(), defaults);
        // Each position takes 0.40 uS off the 7001.20 uS of position 0. The default position 1
        // gives 7000.80 uS, and 1000000 / 7000.80 is 142.84 Hz.
        QCOMPARE(w->SRLabel->text(), QString("7000.80 uS / 142.84 Hz"));
        // QRect::right() is the last column inside the rectangle, x + width - 1, hence the + 1.
        QCOMPARE(w->SRLabel->geometry().right() + 1, 304); // grew to the left of its right edge
        QCOMPARE(w->ModeCBox->currentText(), QString("Changeover key contacts"));
        QCOMPARE(w->P3Box->currentText(), QString("9:"));
        QVERIFY(!QFile::exists(iniPath));
        w->close();
        // The close creates the file with every value, defaults included. This order of sections
        // and keys is that of a new file; an existing file keeps its own, as
        // closeKeepsPortOfUnbuiltList() shows.
        QCOMPARE(
            readIni(),
            QByteArray("[MIDI I/O]\nMIDIOutIDX=0\n[Settings]\nScanmatrix Type=0\nScanrate=1\n"
                       "Response Curve=0\nMIDI Channel=0\nPot1 Controller=7\nPot2 Controller=8\n"
                       "Pot3 Controller=9\n"));
    }

    // Showing: read the file (no change events from code), refresh the text, one port switch.
    void showReadsSettingsThenSwitchesOnce() {
        writeIni("[MIDI I/O]\nMIDIOutIDX=3\n[Settings]\nScanmatrix Type=2\nScanrate=8192\nResponse "
                 "Curve=8\n"
                 "MIDI Channel=15\nPot1 Controller=127\nPot2 Controller=0\nPot3 Controller=64\n");
        auto w = makeWindow(false);
        const std::size_t mark = sys.log.size();
        w->show();
        // Creation had opened the default output, so that port is closed first; the stored entry 3
        // then stands for device 2. A second group of calls here would mean that loading the
        // values had raised a change event.
        QVERIFY(since(sys.log, mark) == (Log{"close -1", "count", "describe 2", "open 2"}));
        QCOMPARE(w->CurrentSettings(), (TDeviceSettings{3, 2, 8192, 8, 15, 127, 0, 64}));
        // 7001.20 - 8192 * 0.40 = 3724.40.
        QCOMPARE(w->SRLabel->text(), QString("3724.40 uS / 268.50 Hz"));
        // Curve entry 8 has an empty text. It is selected all the same, as the settings compared
        // above show.
        QCOMPARE(w->RCBox->currentText(), QString());
        QCOMPARE(w->ModeCBox->currentText(), QString("Changeover stop contacts (since 3.2018)"));
        // A second show (after a restore) reads nothing again.
        w->hide();
        w->show();
        // The four additional entries are those of the first show.
        QCOMPARE(sys.log.size(), mark + 4);
    }

    void showWithValuesOutsideTheLists() {
        writeIni("[MIDI I/O]\nMIDIOutIDX=99\n[Settings]\nScanmatrix Type=3\nScanrate=99999\n"
                 "MIDI Channel=16\nPot1 Controller=-1\nPot2 Controller=$FFFFFFFF\nPot3 "
                 "Controller=-2147483648\n");
        auto w = makeWindow();
        // The fields are port, scan matrix type, scan rate, response curve, channel and the three
        // controllers. Numbers that name no entry become -1 and the scan rate is clamped to 16383;
        // the response curve, which the file leaves out, takes its default 0.
        QCOMPARE(w->CurrentSettings(), (TDeviceSettings{-1, -1, 16383, 0, -1, -1, -1, -1}));
        QCOMPARE(w->ModeCBox->currentText(), QString());
        QCOMPARE(w->SRLabel->text(), QString("448.00 uS / 2232.14 Hz"));
        // No entry selected: device -2 is asked for and refused; the error is shown, no port open.
        QCOMPARE(errors, QStringList{"The specified device identifier is out of range"});
        QVERIFY(sys.openPorts.empty());
        w->close();
        // This list was built, so its empty selection replaces the stored 99. Only a list that
        // could not be built leaves the stored number alone.
        QVERIFY(readIni().contains("MIDIOutIDX=-1\n"));
        QVERIFY(readIni().contains("Scanrate=16383\n"));
        QVERIFY(readIni().contains("MIDI Channel=-1\n"));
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
        // Cleans up also when a check fails. Being declared before the writer and the window, it
        // is destroyed after both, so nothing uses the path any more. For the device row, remove()
        // deletes the link and not the device.
        struct Remove {
            QString path;
            ~Remove() {
                QFile::remove(path);
                QDir().rmdir(path);
            }
        } remove{iniPath};
        // Started before the window, because a show that waits in open() on the FIFO would block
        // this thread and nothing after it could run. After 5 seconds the writer frees such a
        // reader, and stop() below reports it.
        WriterAfter writer(iniPath, 5000);
        auto w = makeWindow();
        QVERIFY(w->isVisible());
        QCOMPARE(w->CurrentSettings(), TDeviceSettings{});
        QCOMPARE(w->SRLabel->text(), QString("7000.80 uS / 142.84 Hz"));
        QCOMPARE(errors, QStringList());
        // close() returns false when the window refuses the close event.
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(errors, QStringList{"Unable to write to " + iniPath});
        QVERIFY2(!writer.stop(), "the window waited for a writer of the FIFO");
        struct stat st {};
        // stat() follows the link, so the device row sees the character device itself. The refused
        // close must not have put a regular file in the place of any of the three.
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
        // The highest valid numbers: 2 for the scan matrix type, 8 for the curve, 15 for the
        // channel and 127 for a controller. The next row adds one to each.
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
        // Only the scan rate is clamped, from -5 to 0. The numbers for lists all become -1,
        // however far below zero they are.
        QTest::newRow("negative")
            << QByteArray("Scanmatrix Type=-1\nScanrate=-5\nResponse Curve=-2\nMIDI Channel=-16\n"
                          "Pot1 Controller=-1\nPot2 Controller=-128\n"
                          "Pot3 Controller=-2147483648\n")
            << TDeviceSettings{1, -1, 0, -1, -1, -1, -1, -1};
        // Hexadecimal numbers are accepted with $, x or 0x in front. $FFFFFFFF comes out as -1 and
        // names no entry; the curve and the third controller are not given and take their defaults
        // 0 and 9.
        QTest::newRow("hexadecimal")
            << QByteArray("Scanmatrix Type=$1\nScanrate=x3FFF\nMIDI Channel=0x0F\n"
                          "Pot1 Controller=$FFFFFFFF\nPot2 Controller=$7F\n")
            << TDeviceSettings{1, 1, 16383, 0, 15, -1, 127, 9};
        // Each unusable value gives the default of its key: type 0, channel 0, controller 7. The
        // missing lines give scan rate 1, curve 0 and controllers 8 and 9.
        QTest::newRow("missing and unusable values")
            << QByteArray("Scanmatrix Type=one\nMIDI Channel=\nPot1 Controller=7 8\n")
            << TDeviceSettings{1, 0, 1, 0, 0, 7, 8, 9};
    }
    void windowAndCommandLineSendTheSame() {
        QFETCH(QByteArray, settings);
        QFETCH(TDeviceSettings, shown);
        writeIni("[MIDI I/O]\nMIDIOutIDX=1\n[Settings]\n" + settings);
        auto w = makeWindow();
        QCOMPARE(w->CurrentSettings(), shown);
        press(*w);
        // Lets the fake finish the send before its bytes are looked at in sys.sent.
        sys.completeAllFromServiceThread();
        QCOMPARE(errors, QStringList());
        QCOMPARE(sys.sent.size(), std::size_t(1));

        // The command-line program reads the same file while the window is still open. Its first
        // line of output is compared with the bytes the window sent, its second with the timing
        // text in the window.
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", "C.UTF-8"); // the decimal point the window uses here
        cli.setProcessEnvironment(env);
        cli.start(DODORAZ_EXE, {"show", "--settings", iniPath});
        // A program that hangs is ended after 30 seconds, so it fails the comparisons below
        // instead of stopping the whole test run.
        if (!cli.waitForFinished(30000))
            cli.kill();
        QCOMPARE(cli.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split('\n');
        // value() gives an empty string for a line that was not printed, so too little output is a
        // failed comparison and not an access beyond the list's end.
        QCOMPARE(lines.value(0), hex(sys.sent[0]));
        QCOMPARE(lines.value(1), w->SRLabel->text());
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
        writeIni("[MIDI I/O]\n" + stored + "[Settings]\nScanrate=5\n");
        // Device -1 is the first that the list asks for; refusing it leaves the list without a
        // single entry.
        if (!service)
            sys.refuseDescribe = {-1};
        auto w = makeWindow();
        QCOMPARE(w->MIDIOutCombo->count(), service ? 4 : 0);
        // Drops what creation and show reported for the missing service or the port out of range,
        // so that the check below sees errors of the close alone.
        errors.clear();
        w->SRBar->setValue(300);
        w->MCBox->setCurrentIndex(9);
        QVERIFY(w->close());
        QCOMPARE(errors, QStringList());
        // Keys already in the file keep their place and the missing ones follow them: Scanrate,
        // the only one stored, stays first in its section.
        QCOMPARE(readIni(), "[MIDI I/O]\n" + written +
                                "[Settings]\nScanrate=300\nScanmatrix Type=0\nResponse Curve=0\n"
                                "MIDI Channel=9\nPot1 Controller=7\nPot2 Controller=8\n"
                                "Pot3 Controller=9\n");
    }

    void showAtPositionZeroStillRefreshesText() {
        // The slider already stands at 0 after creation, so loading a 0 changes nothing and raises
        // no change event. The show has to refresh the text by itself, or the label would keep its
        // "...".
        writeIni("[Settings]\nScanrate=0\n");
        auto w = makeWindow();
        QCOMPARE(w->SRLabel->text(), QString("7001.20 uS / 142.83 Hz"));
    }

    void tabOrder() {
        auto w = makeWindow();
        w->MIDIOutCombo->setFocus();
        // Eight steps lead from the port list through the others and back to it. The mode list
        // comes last although it stands second in the window, and the send button is not reached.
        const QList<QWidget*> expected{w->SRBar, w->RCBox, w->MCBox,    w->P1Box,
                                       w->P2Box, w->P3Box, w->ModeCBox, w->MIDIOutCombo};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            // The mode list can be typed into, so the focus is on the line edit inside it and not
            // on the list itself.
            QVERIFY2(focused == next || next->isAncestorOf(focused),
                     qPrintable(focused->metaObject()->className()));
        }
        // One step back from the port list leads to the mode list, so the sequence is closed in
        // this direction too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(w->ModeCBox->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == w->ModeCBox);
    }

    void sliderChangeOnlyOnRealChange() {
        auto w = makeWindow();
        // A text that the window never produces; it survives as long as nothing refreshes the
        // label.
        w->SRLabel->setText("marker");
        w->SRBar->setValue(w->SRBar->value());
        QCOMPARE(w->SRLabel->text(), QString("marker"));
        // 7001.20 - 16383 * 0.40 = 448.00, the shortest time the slider can give.
        w->SRBar->setValue(16383);
        QCOMPARE(w->SRLabel->text(), QString("448.00 uS / 2232.14 Hz"));
    }

    void sliderKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("Right") << int(Qt::Key_Right) << 100 << 101;
        QTest::newRow("Down") << int(Qt::Key_Down) << 100 << 101;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 100 << 101;
        QTest::newRow("Left") << int(Qt::Key_Left) << 100 << 99;
        QTest::newRow("Up") << int(Qt::Key_Up) << 100 << 99;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 100 << 99;
        QTest::newRow("Home") << int(Qt::Key_Home) << 100 << 0;
        QTest::newRow("End") << int(Qt::Key_End) << 100 << 16383;
        // At the end of the range a further step is swallowed and the value stays within the
        // slider's limits.
        QTest::newRow("Right at the end") << int(Qt::Key_Right) << 16383 << 16383;
    }
    void sliderKeys() {
        QFETCH(int, key);
        QFETCH(int, from);
        QFETCH(int, to);
        auto w = makeWindow();
        w->SRBar->setValue(from);
        QTest::keyClick(w->SRBar, Qt::Key(key));
        QCOMPARE(w->SRBar->value(), to);
        QCOMPARE(w->SRLabel->text(), QString::fromStdString(ScanTimingText(to)));
    }

    // The wheel turned towards the user moves the slider as Down does, towards 16383, by one
    // position for each notch.
    void sliderWheel_data() {
        // Qt gives wheel movement in eighths of a degree: 120 is one notch of an ordinary wheel,
        // and a negative number means towards the user.
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("to");
        QTest::newRow("towards the user") << -120 << 101;
        QTest::newRow("away from the user") << 120 << 99;
        QTest::newRow("two notches towards") << -240 << 102;
    }
    void sliderWheel() {
        QFETCH(int, delta);
        QFETCH(int, to);
        auto w = makeWindow();
        w->SRBar->setValue(100);
        const QPointF at(w->SRBar->width() / 2.0, w->SRBar->height() / 2.0);
        QWheelEvent wheel(at, w->SRBar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // sendEvent() handles the event before it returns, so the new value can be checked at
        // once. The even start value of 100 leaves room in both directions.
        QApplication::sendEvent(w->SRBar, &wheel);
        QCOMPARE(w->SRBar->value(), to);
        QCOMPARE(w->SRLabel->text(), QString::fromStdString(ScanTimingText(to)));
    }

    // Every user step in the port list switches the port at once, closed or open.
    void portListUserSteps() {
        auto w = makeWindow();
        w->MIDIOutCombo->setFocus();
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 0);

        std::size_t mark = sys.log.size();
        QTest::keyClick(w->MIDIOutCombo, Qt::Key_Down);
        // From entry 0 to entry 1, that is from the default output to device 0. The old port is
        // closed before the new device is even described.
        QVERIFY(since(sys.log, mark) == (Log{"close -1", "count", "describe 0", "open 0"}));

        mark = sys.log.size();
        QWheelEvent wheel(QPointF(5, 5), w->MIDIOutCombo->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->MIDIOutCombo, &wheel);
        // Entry 2 is device 1, the first of the two ports named "Interface B".
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 2);
        QVERIFY(since(sys.log, mark) == (Log{"close 0", "count", "describe 1", "open 1"}));

        // The same name twice: the second entry opens the second device.
        mark = sys.log.size();
        w->MIDIOutCombo->showPopup();
        QTRY_VERIFY(w->MIDIOutCombo->view()->isVisible());
        // In the open list the highlight and the current entry move together, so the port changes
        // before anything has been confirmed.
        QTest::keyClick(w->MIDIOutCombo->view(), Qt::Key_Down);
        QVERIFY(w->MIDIOutCombo->view()->isVisible());
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 3);
        QVERIFY(since(sys.log, mark) == (Log{"close 1", "count", "describe 2", "open 2"}));
        mark = sys.log.size();
        QTest::keyClick(w->MIDIOutCombo->view(), Qt::Key_Home);
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 0);
        QTest::keyClick(w->MIDIOutCombo->view(), Qt::Key_Return);
        // One switch for two keys: Home makes it, and Return only closes the list on the entry
        // that is already current.
        QVERIFY(since(sys.log, mark) == (Log{"close 2", "count", "describe -1", "open -1"}));
        QVERIFY(errors.isEmpty());
    }

    void portSwitchToVanishedDevice() {
        auto w = makeWindow();
        // The device goes, but the list is not rebuilt and still offers it as entry 3.
        sys.devices.pop_back();
        w->MIDIOutCombo->setFocus();
        // The first two steps open devices 0 and 1. The third closes device 1 and asks for device
        // 2, which is gone: one error, and no port is open afterwards.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w->MIDIOutCombo, Qt::Key_Down);
        QCOMPARE(errors, QStringList{"Invalid device ID"});
        QVERIFY(sys.openPorts.empty());
    }

    // The opened port list is exactly as wide as the larger of its widest entry plus 25 pixels
    // and its box, left-aligned with the box.
    void dropDownWidth_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("wider than the box")
            << "A very long port name that cannot fit into the box at all, not even nearly";
        QTest::newRow("short") << "Short";
    }
    void dropDownWidth() {
        QFETCH(QString, port);
        sys.devices = {port.toStdString()};
        auto w = makeWindow();
        const QFontMetrics metrics(w->MIDIOutCombo->font());
        // Entry 0, the default output, counts as well, and next to a port named "Short" it can be
        // the widest.
        const int widest = std::max(metrics.horizontalAdvance(port),
                                    metrics.horizontalAdvance(w->MIDIOutCombo->itemText(0)));
        w->MIDIOutCombo->showPopup();
        QWidget* popup = w->MIDIOutCombo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // 189 is the width of the box. Entries of up to 164 pixels leave the list at that width,
        // since 164 + 25 = 189.
        QCOMPARE(popup->width(), std::max(widest + 25, 189));
        QCOMPARE(popup->x(), w->MIDIOutCombo->mapToGlobal(QPoint(0, 0)).x());
        w->MIDIOutCombo->hidePopup();
    }

    // Every list opens below its field with at most 8 rows (the others scroll), as wide as its
    // box: only the port list asks for more, and its entries here are short.
    void openedListRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("devices"); // of the MIDI service: the port list has one more
        QTest::addColumn<int>("rows");
        QTest::newRow("MIDIOutCombo") << "MIDIOutCombo" << 3 << 4;
        // The limit is between this row and the next: 7 devices make 8 entries, which all fit,
        // while 8 devices make 9 and the list has to scroll.
        QTest::newRow("MIDIOutCombo, 8 entries") << "MIDIOutCombo" << 7 << 8;
        QTest::newRow("MIDIOutCombo, 9 entries") << "MIDIOutCombo" << 8 << 8;
        QTest::newRow("MIDIOutCombo, 21 entries") << "MIDIOutCombo" << 20 << 8;
        QTest::newRow("ModeCBox") << "ModeCBox" << 3 << 3;
        QTest::newRow("RCBox") << "RCBox" << 3 << 8;
        QTest::newRow("MCBox") << "MCBox" << 3 << 8;
        QTest::newRow("P1Box") << "P1Box" << 3 << 8;
        QTest::newRow("P2Box") << "P2Box" << 3 << 8;
        QTest::newRow("P3Box") << "P3Box" << 3 << 8;
    }
    void openedListRows() {
        QFETCH(QString, name);
        QFETCH(int, devices);
        QFETCH(int, rows);
        // The devices are put in place before the window is made, as its creation builds the port
        // list from them.
        sys.devices.clear();
        for (int i = 1; i <= devices; ++i)
            sys.devices.push_back("Port " + std::to_string(i));
        auto w = makeWindow();
        const std::map<QString, QComboBox*> byName{{"MIDIOutCombo", w->MIDIOutCombo},
                                                   {"ModeCBox", w->ModeCBox},
                                                   {"RCBox", w->RCBox},
                                                   {"MCBox", w->MCBox},
                                                   {"P1Box", w->P1Box},
                                                   {"P2Box", w->P2Box},
                                                   {"P3Box", w->P3Box}};
        QComboBox* box = byName.at(name);
        box->showPopup();
        QAbstractItemView* view = box->view();
        QTRY_VERIFY(view->isVisible());
        const int rowHeight = view->visualRect(view->model()->index(0, 0)).height();
        QVERIFY(rowHeight > 0);
        // The division is in whole numbers, so a remainder of less than one row does not count as
        // a row.
        QCOMPARE(view->viewport()->height() / rowHeight, rows);
        // A scroll bar where nothing is hidden would be as wrong as a missing one: 8 entries in 8
        // rows show none, 9 entries do.
        QCOMPARE(view->verticalScrollBar()->isVisible(), box->count() > rows);
        QCOMPARE(view->window()->width(), box->width());
        // Beside its field, not over it.
        const QRect field(box->mapToGlobal(QPoint(0, 0)), box->size());
        QVERIFY2(!view->window()->geometry().intersects(field),
                 qPrintable(QString("popup %1,%2 %3x%4, field at %5,%6")
                                .arg(view->window()->x())
                                .arg(view->window()->y())
                                .arg(view->window()->width())
                                .arg(view->window()->height())
                                .arg(field.x())
                                .arg(field.y())));
        box->hidePopup();
    }

    // Typing the beginning of an entry into a closed list selects it; a blank does not open it.
    void typingIntoClosedList() {
        auto w = makeWindow();
        w->RCBox->setCurrentIndex(1);
        w->RCBox->setFocus();
        // The text contains a blank, the key that could open the list in the middle of the search.
        QTest::keyClicks(w->RCBox, "Curve 3");
        QVERIFY(!w->RCBox->view()->isVisible());
        QCOMPARE(w->RCBox->currentIndex(), 3);
        w->P1Box->setFocus();
        // Both digits must count as one search text. Taken singly, the 4 would begin a new search
        // and lead to an entry that starts with 4.
        QTest::keyClicks(w->P1Box, "64");
        QCOMPARE(w->P1Box->currentText(), QString("64:Damper pedal on/off"));
    }

    // Alt+Down, Alt+Up and F4 open a list and close it again without changing its selection.
    void openAndCloseByKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier);
        QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
    }
    void openAndCloseByKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto w = makeWindow();
        // One list of each kind: the port list, a plain list and the mode list with its field for
        // typing.
        for (QComboBox* box : {static_cast<QComboBox*>(w->MIDIOutCombo), w->MCBox,
                               static_cast<QComboBox*>(w->ModeCBox)}) {
            // An entry other than the first, so that a selection falling back to 0 would be
            // noticed.
            box->setCurrentIndex(1);
            box->setFocus();
            // Noted after the entry is set, so that only the opening and the closing could add to
            // the log; neither may touch the port.
            const std::size_t mark = sys.log.size();
            QVERIFY(QApplication::focusWidget()); // the mode list's field, or the list itself
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                            Qt::KeyboardModifiers(modifiers));
            QTRY_VERIFY(box->view()->isVisible());
            QCOMPARE(box->currentIndex(), 1);
            // While the list is open its view receives the keys, so the same key has to work there
            // as well.
            QTest::keyClick(box->view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTRY_VERIFY(!box->view()->isVisible());
            QCOMPARE(box->currentIndex(), 1);
            QVERIFY(since(sys.log, mark).empty());
        }
    }

    // Typed letters and the wheel in the open port list switch the port at once, as steps do.
    void portListOpenTypingAndWheel() {
        // Three different names, so that the typed letters can mean one entry only.
        sys.devices = {"Synth A", "Interface B", "Keys C"};
        auto w = makeWindow();
        w->MIDIOutCombo->setFocus();
        w->MIDIOutCombo->showPopup();
        QAbstractItemView* view = w->MIDIOutCombo->view();
        QTRY_VERIFY(view->isVisible());
        std::size_t mark = sys.log.size();
        QTest::keyClicks(view, "Keys");
        QVERIFY(view->isVisible());
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 3);
        // Four letters but a single switch: the first one already finds entry 3, and the others
        // lead to the same entry.
        QVERIFY(since(sys.log, mark) == (Log{"close -1", "count", "describe 2", "open 2"}));

        mark = sys.log.size();
        // A positive delta is a turn away from the user, which goes one entry up, from 3 to 2 and
        // so to device 1.
        QWheelEvent up(QPointF(5, 5), view->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &up);
        QVERIFY(view->isVisible());
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 2);
        QVERIFY(since(sys.log, mark) == (Log{"close 2", "count", "describe 1", "open 1"}));
        QTest::keyClick(view, Qt::Key_Escape);
        // Escape closes the list without going back to the entry from before it was opened, as the
        // port has already followed each step.
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 2);
        QVERIFY(errors.isEmpty());
    }

    // The left button on the track beside the thumb steps by one position; the middle and right
    // buttons move nothing.
    void sliderTrackClicks_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("to");
        QTest::newRow("left, right of the thumb") << int(Qt::LeftButton) << 290 << 8193;
        QTest::newRow("left, left of the thumb") << int(Qt::LeftButton) << 20 << 8191;
        QTest::newRow("middle") << int(Qt::MiddleButton) << 290 << 8192;
        QTest::newRow("right") << int(Qt::RightButton) << 290 << 8192;
    }
    void sliderTrackClicks() {
        QFETCH(int, button);
        QFETCH(int, x);
        QFETCH(int, to);
        auto w = makeWindow();
        // Halfway along the range the thumb stands near the middle of the slider, which is 309
        // pixels wide, so x = 20 lies to its left and x = 290 to its right.
        w->SRBar->setValue(8192);
        const QPoint at(x, w->SRBar->height() / 2);
        QTest::mousePress(w->SRBar, Qt::MouseButton(button), {}, at);
        QTest::mouseRelease(w->SRBar, Qt::MouseButton(button), {}, at);
        QCOMPARE(w->SRBar->value(), to);
        QCOMPARE(w->SRLabel->text(), QString::fromStdString(ScanTimingText(to)));
    }

    void modeListTyping() {
        auto w = makeWindow();
        QLineEdit* edit = w->ModeCBox->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, "par");
        QCOMPARE(w->ModeCBox->selectedEntry(), 1);
        QCOMPARE(edit->text(), QString("Parallel key contacts"));
        // The entry's own spelling replaces what was typed, hence the capital P, and the added
        // rest is marked so that the next letter overwrites it.
        QCOMPARE(edit->selectedText(), QString("allel key contacts"));
        QCOMPARE(w->CurrentSettings().ScanMatrixType, 1);
        QTest::keyClicks(edit, "x"); // replaces the filled-in rest
        QCOMPARE(edit->text(), QString("Parx"));
        // "Parx" begins no entry, so the selection is given up and the text stays as typed.
        QCOMPARE(w->ModeCBox->selectedEntry(), -1);
        QCOMPARE(w->CurrentSettings().ScanMatrixType, -1);
        // A list without a selected entry, -1 in the settings, goes into the message as 0x7F.
        QCOMPARE(BuildConfigMessage(w->CurrentSettings())[6], std::uint8_t(0x7F));
        QTest::keyClick(edit, Qt::Key_Backspace); // deleting completes nothing
        QCOMPARE(edit->text(), QString("Par"));
        // "Par" would complete if it were typed. After deleting it must not, or the user could
        // never shorten the text.
        QCOMPARE(w->ModeCBox->selectedEntry(), -1);
        // Typing on from "Par" makes the text match entry 1 again, and the selection returns.
        QTest::keyClicks(edit, "allel key contacts");
        QCOMPARE(w->ModeCBox->selectedEntry(), 1);
    }

    // With its list open, what is typed still goes into the mode list's field, replacing the
    // text marked on opening, and completes there; the list stays open, its highlight on the
    // entry that the field selects.
    void modeListTypingWhileOpen() {
        auto w = makeWindow();
        w->ModeCBox->setFocus();
        // Puts the cursor at the end with nothing marked. The mark that the typed letters replace
        // must therefore come from opening the list.
        w->ModeCBox->lineEdit()->end(false);
        w->ModeCBox->showPopup();
        QAbstractItemView* view = w->ModeCBox->view();
        QTRY_VERIFY(view->isVisible());
        // The keys go to the view, which has the keyboard while the list is open, and have to
        // arrive in the field from there.
        QTest::keyClicks(view, "par");
        QVERIFY(view->isVisible());
        QCOMPARE(w->ModeCBox->lineEdit()->text(), QString("Parallel key contacts"));
        QCOMPARE(w->ModeCBox->lineEdit()->selectedText(), QString("allel key contacts"));
        QCOMPARE(w->ModeCBox->selectedEntry(), 1);
        // The highlight follows the field; without that, Return below would take another entry
        // than the one shown.
        QCOMPARE(view->currentIndex().row(), 1);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(w->ModeCBox->selectedEntry(), 1);
        QCOMPARE(w->ModeCBox->currentText(), QString("Parallel key contacts"));
    }

    // The send: message, pause, beep, caption, timer, in that order.
    void sendAction_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void sendAction() {
        QFETCH(int, button);
        auto w = makeWindow();
        w->RCBox->setCurrentIndex(3);
        w->P2Box->setCurrentIndex(100);
        const std::size_t mark = sys.log.size();
        press(*w, Qt::MouseButton(button));
        // The default output is open, hence "send -1". The 200 ms pause is only logged, so the
        // test does not wait for it.
        QVERIFY(since(sys.log, mark) == (Log{"send -1", "sleep 200", "beep"}));
        QCOMPARE(w->SendBtn->text(), QString("Done!"));
        QVERIFY(w->Timer1->isActive());
        sys.completeAllFromServiceThread();
        // The defaults with the two changes made above: response curve 3 and controller 100 for
        // the second pot.
        const ConfigMessage expected =
            BuildConfigMessage(TDeviceSettings{0, 0, 1, 3, 0, 7, 100, 9});
        QCOMPARE(sys.sent.size(), std::size_t(1));
        // With both ends given, std::equal() also fails when the lengths differ.
        QVERIFY(
            std::equal(expected.begin(), expected.end(), sys.sent[0].begin(), sys.sent[0].end()));
        // The completion comes from another thread, and the window may take note of it only when
        // its event loop runs; the macro keeps the loop going while it waits.
        QTRY_COMPARE(w->MidiOutput.PendingBuffers(), std::size_t(0));
    }

    void doubleClickSendsTwice() {
        auto w = makeWindow();
        const std::size_t mark = sys.log.size();
        // What a double click delivers: press, release, double click, release.
        QTest::mouseClick(w->SendBtn, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseDClick(w->SendBtn, Qt::LeftButton, {}, QPoint(10, 10));
        // The double click must count as a full second press, with its own pause and beep, and not
        // be swallowed as a repetition.
        QVERIFY(since(sys.log, mark) ==
                (Log{"send -1", "sleep 200", "beep", "send -1", "sleep 200", "beep"}));
    }

    void keyboardCannotSend() {
        auto w = makeWindow();
        const std::size_t mark = sys.log.size();
        // The keys that usually press a button are tried on the window, then Space on the button
        // itself and Alt+S as a shortcut might be.
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_S})
            QTest::keyClick(w.get(), key);
        QTest::keyClick(w->SendBtn, Qt::Key_Space);
        QTest::keyClick(w.get(), Qt::Key_S, Qt::AltModifier);
        // rfind() with position 0 looks at the start of the entry only. Entries other than sends
        // would be allowed.
        for (const std::string& entry : since(sys.log, mark))
            QVERIFY(entry.rfind("send", 0) != 0);
    }

    // A second press while "Done!" shows sends again but leaves the running timer alone; the
    // first tick ends the feedback.
    void feedbackStates() {
        auto w = makeWindow();
        press(*w);
        // A timer that is started again is registered anew with another id, so an unchanged id
        // shows that the first run goes on.
        const int timerId = w->Timer1->timerId();
        QVERIFY(timerId > 0);
        // 100 ms is well within the timer's 300 ms, so the second press comes while "Done!" still
        // shows.
        QTest::qWait(100);
        const std::size_t mark = sys.log.size();
        press(*w);
        QVERIFY(since(sys.log, mark) == (Log{"send -1", "sleep 200", "beep"}));
        QCOMPARE(w->Timer1->timerId(), timerId);
        QCOMPARE(w->SendBtn->text(), QString("Done!"));
        QTRY_COMPARE(w->SendBtn->text(), QString("Send Configuration!"));
        QVERIFY(!w->Timer1->isActive());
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
        // Chosen are numbers of entries, while the fourth column is a device: entry 3 is sent to
        // as device 2.
        QTest::newRow("same ports") << 3 << same << 3 << "2"
                                    << "";
        // "Synth A" was entry 1. With "New C" in front of it, its name is now found at entry 2,
        // which is device 1.
        QTest::newRow("ports moved")
            << 1 << std::vector<std::string>{"New C", "Synth A"} << 2 << "1"
            << "";
        // All three ports now have the name that is sought. Entry 3 still carries it, so the
        // choice stays there and does not jump to the first match.
        QTest::newRow("twin names keep their place")
            << 3 << std::vector<std::string>{"Interface B", "Interface B", "Interface B"} << 3
            << "2"
            << "";
        // Nothing is sent to another port in its place: the selection becomes empty and the user
        // has to choose.
        QTest::newRow("port gone") << 1 << std::vector<std::string>{"Interface B"} << -1 << ""
                                   << "The MIDI output port \"Synth A\" is no longer there";
        // While the service refuses, the choice stays at entry 1, unlike in the row above, where
        // the list could be read and the port was missing from it.
        QTest::newRow("service still away") << 1 << same << 1 << ""
                                            << "The service refused";
    }

    void sendAfterServiceCameBack() {
        QFETCH(int, chosen);
        QFETCH(std::vector<std::string>, devicesAfter);
        QFETCH(int, selectedAfter);
        QFETCH(QString, sentTo);
        QFETCH(QString, error);
        writeIni("[MIDI I/O]\nMIDIOutIDX=" + QByteArray::number(chosen) + "\n");
        auto w = makeWindow();
        QCOMPARE(w->MIDIOutCombo->currentIndex(), chosen);
        // The port is lost first and the devices change after that, with no word to the window; it
        // has to find out at the press.
        sys.loseService();
        sys.devices = devicesAfter;
        // The expected error also tells which row this is: only there does the service go on
        // refusing.
        if (error == "The service refused")
            sys.refuseDescribe = {-1};
        const std::size_t mark = sys.log.size();
        press(*w);
        const Log log = since(sys.log, mark);
        const auto sent = std::find_if(
            log.begin(), log.end(), [](const std::string& e) { return e.rfind("send", 0) == 0; });
        // "send 2" without its first five characters is "2". With no send in the log the text is
        // empty, as the rows with an error expect.
        QCOMPARE(sent == log.end() ? QString() : QString::fromStdString(sent->substr(5)), sentTo);
        QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
        QCOMPARE(w->MIDIOutCombo->currentIndex(), selectedAfter);
        // After an error the list may be the old one or a new one, so its entries are compared for
        // the successful rows only.
        if (error.isEmpty()) {
            QStringList expected{"Default output"};
            for (const std::string& d : devicesAfter)
                expected << QString::fromStdString(d);
            QCOMPARE(entries(w->MIDIOutCombo), expected);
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
        writeIni("[MIDI I/O]\nMIDIOutIDX=3\n");
        auto w = makeWindow();
        QCOMPARE(sys.lastOpenDevice(), std::string("2"));

        sys.unplug("Interface C 24:0");
        const QString gone = "The MIDI output port \"Interface C 24:0\" is no longer there";
        // Two presses, because the search for the lost port must outlast the first failure and
        // report the same name again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            press(*w);
            // Nothing was handed to the service, and the caption below shows that no success was
            // claimed either.
            QCOMPARE(sys.inFlightCount(), std::size_t(0));
            QCOMPARE(errors, QStringList{gone});
            QCOMPARE(w->SendBtn->text(), QString("Send Configuration!"));
            errors.clear();
        }

        // Another device came meanwhile, where the stored entry's number now points.
        sys.devices.push_back("New D 22:0");
        // The devices are now "Synth A", "Other", "New D" and the returned one, which makes it
        // device 3 and entry 4. In the second row the name is found although its numbers changed
        // from 24:0 to 28:0.
        sys.devices.push_back(backAs);
        const std::size_t mark = sys.log.size();
        press(*w);
        QVERIFY(errors.isEmpty());
        QCOMPARE(sys.inFlightCount(), std::size_t(1));
        QCOMPARE(since(sys.log, mark).back(), std::string("beep"));
        QCOMPARE(sys.lastOpenDevice(), std::string("3"));
        QCOMPARE(w->MIDIOutCombo->currentIndex(), entryAfter);
        QCOMPARE(w->MIDIOutCombo->currentText(), QString::fromStdString(backAs));

        // A pick in the meantime replaces the wish: the port that went away is not sought again.
        sys.unplug(backAs);
        press(*w);
        errors.clear();
        // Setting the entry from code raises no change event, so the handler is called by hand, as
        // after a pick by the user.
        w->MIDIOutCombo->setCurrentIndex(1);
        w->MIDIOutComboChange();
        QVERIFY(errors.isEmpty());
        // Entry 1 is device 0; the name of the lost port plays no part any more.
        QCOMPARE(sys.lastOpenDevice(), std::string("0"));
    }

    // Picking the entry that is already chosen: nothing while its port is fine; after the
    // service went away, the pick reopens it.
    void pickingTheSameEntry() {
        writeIni("[MIDI I/O]\nMIDIOutIDX=1\n");
        auto w = makeWindow();
        // Opens the list and confirms the entry that is highlighted from the start. It waits for
        // the list to be hidden, so that the log is complete when it is read.
        const auto pickChosen = [&] {
            w->MIDIOutCombo->showPopup();
            QTRY_VERIFY(w->MIDIOutCombo->view()->isVisible());
            QTest::keyClick(w->MIDIOutCombo->view(), Qt::Key_Return);
            QTRY_VERIFY(!w->MIDIOutCombo->view()->isVisible());
        };
        std::size_t mark = sys.log.size();
        pickChosen();
        QCOMPARE(since(sys.log, mark), Log{});
        sys.loseService();
        mark = sys.log.size();
        pickChosen();
        const Log log = since(sys.log, mark);
        // Only the two ends are compared: the lost port is closed first, and the chosen entry 1,
        // device 0, is opened last. The calls in between are left open.
        QCOMPARE(log.front(), std::string("close lost"));
        QCOMPARE(log.back(), std::string("open 0"));
        QCOMPARE(errors, QStringList());
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 1);
    }

    // No service when the window was made: the list stayed empty, and the stored choice waits
    // for the first press after the service is there.
    void storedPortTakenOnceServiceIsThere() {
        writeIni("[MIDI I/O]\nMIDIOutIDX=2\n");
        sys.refuseDescribe = {-1};
        auto w = makeWindow();
        QCOMPARE(w->MIDIOutCombo->count(), 0);
        QVERIFY(!errors.isEmpty());
        errors.clear();
        // The service is available from here on, but the window is not told; the press below has
        // to build the list before it can send.
        sys.refuseDescribe.clear();
        press(*w);
        QCOMPARE(errors, QStringList());
        // The stored entry 2 was remembered while there was no list to select it in, and it stands
        // for device 1.
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 2);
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
        // An error must not be followed by a send to some other port that happens to open.
        QVERIFY(std::none_of(log.begin(), log.end(),
                             [](const std::string& e) { return e.rfind("send", 0) == 0; }));
        QCOMPARE(errors, QStringList{"The MIDI output port \"Default output\" cannot be opened"});
        QCOMPARE(w->SendBtn->text(), QString("Send Configuration!"));
        QVERIFY(!w->Timer1->isActive());
        // The error comes in the middle of the press, and the button must not stay down after it.
        QVERIFY(!w->SendBtn->isDown());
    }

    void listsAloneSendNothing() {
        auto w = makeWindow();
        const std::size_t mark = sys.log.size();
        w->MCBox->setFocus();
        QTest::keyClick(w->MCBox, Qt::Key_Down);
        QTest::keyClick(w->P1Box, Qt::Key_Down);
        // These lists only change what a later send or close will take from them, so neither the
        // service nor the file sees anything yet.
        QVERIFY(since(sys.log, mark).empty());
        QVERIFY(!QFile::exists(iniPath));
    }

    // A close that cannot write shows the error and keeps the window; once writable it closes.
    void closeAbandonedAndRetried() {
        writeIni("[Settings]\nScanrate=5\n");
        auto w = makeWindow();
        w->SRBar->setValue(300);
        // The test needs a user who is bound by file permissions; root could write to the file all
        // the same.
        QVERIFY(QFile::setPermissions(iniPath, QFile::ReadOwner));
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(errors, QStringList{"Unable to write to " + iniPath});
        // The failed attempt must leave the old contents whole, neither emptied nor partly
        // written.
        QCOMPARE(readIni(), QByteArray("[Settings]\nScanrate=5\n"));
        QVERIFY(!sys.openPorts.empty()); // the port stays open

        QVERIFY(QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::WriteOwner));
        // The refused close has changed nothing in the window, so a second attempt goes through
        // and writes the 300 set before the first.
        QVERIFY(w->close());
        QCOMPARE(ReadSettings(iniPath.toStdString()).Scanrate, 300);
    }

    void closeBeforeShownWritesNothing() {
        writeIni("[Settings]\nScanrate=5\n");
        // This window has never read the file. Writing at its close would replace the stored scan
        // rate 5 with the slider's starting value.
        auto w = makeWindow(false);
        QVERIFY(w->close());
        QCOMPARE(readIni(), QByteArray("[Settings]\nScanrate=5\n"));
    }

    void sessionEndWritesNothingButClosesPort() {
        auto w = makeWindow();
        w->EndSession();
        QVERIFY(w->close());
        QVERIFY(!QFile::exists(iniPath));
        // The close by itself leaves the port open; it is the destruction of the window that
        // closes it.
        QVERIFY(!sys.openPorts.empty());
        w.reset();
        QVERIFY(sys.openPorts.empty());
    }

    // A logoff that the user cancelled leaves the program running: a later close that the user
    // asks for through the window system writes the settings as always.
    void closeAfterCancelledLogoffWrites() {
        auto w = makeWindow();
        w->EndSession();
        w->SRBar->setValue(77);
        QCloseEvent request;
        // Marks the event as coming from the window system, which is what sets a close by the user
        // apart from a call of close() in the program.
        QSpontaneKeyEvent::setSpontaneous(&request);
        // Goes through notify() because sendEvent() would clear that mark again before delivering
        // the event.
        QApplication::instance()->notify(w.get(), &request);
        // A refused close would have set the event to ignored.
        QVERIFY(request.isAccepted());
        QCOMPARE(ReadSettings(iniPath.toStdString()).Scanrate, 77);
    }

    void destructionClosesPortAndShowsRefusal() {
        auto w = makeWindow();
        // The refusal comes while the window is being destroyed, so the error function given to
        // the window must still be usable at that point.
        sys.refuseClose = true;
        w.reset();
        QCOMPARE(errors, QStringList{"The service refused"});
    }

    void realErrorBox() {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QList<QAbstractButton*> buttons;
        bool modal = false;
        // ShowErrorBox() returns only after the box is closed, so the box has to be examined from
        // within its own event loop. The timer fires there, copies the properties and presses OK;
        // without that click the test would hang.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons();
            modal = box->isModal();
            box->button(QMessageBox::Ok)->click();
        });
        ShowErrorBox(nullptr, "Invalid device ID");
        QCOMPARE(title, QString("dodoraz - Configuration Utility"));
        // The box adds the full stop that the message itself does not have.
        QCOMPARE(text, QString("Invalid device ID."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons.size(), 1);
        QVERIFY(modal);
    }

    void localeChangeRefreshesDecimalSymbol() {
        auto w = makeWindow();
        // A sign that is no usual decimal symbol, so the comparison can succeed only if the event
        // has really replaced it.
        SetDecimalSymbol("#");
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(w.get(), &change);
        QCOMPARE(QString::fromStdString(DecimalSymbol()), QLocale::system().decimalPoint());
    }
};

// Provides main() with a QApplication and runs the private slots as tests. The include after it
// brings in the meta-object code, which is needed here because the class with Q_OBJECT is defined
// in a source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
