/*
 * Drives the real Qt main window with simulated keys, clicks, wheel turns and window events, and
 * checks its widgets, the settings file and the calls that reach a scripted MIDI service. The
 * window's pauses, beeps and error texts are written to the same log as the port calls, so a
 * single comparison covers both what happened and in which order. A typical test prepares the
 * devices and the settings file, builds the window, notes the log's length, acts, and compares the
 * entries added since. The preparation has to come first, because the port list is built during
 * construction and the settings are read on the first show. Keyboard tests also need the window to
 * be active.
 */
#include "config/ConfigMessage.h"
#include "config/ScanTiming.h"
#include "midi/rtmidi/RtMidiSystem.h"
#include "settings/SettingsFile.h"
#include "support/FakeMidiSystem.h"
#include "support/ScratchSettingsFile.h"
#include "window/ControlLists.h"
#include "window/ErrorBoxText.h"
#include "window/qt/ErrorBox.h"
#include "window/qt/MainWindow.h"
#include "window/qt/ModeComboBox.h"
#include "window/qt/PortComboBox.h"
#include "window/qt/ScanRateBar.h"
#include "window/qt/SpeedButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <algorithm>
#include <memory>

using Log = std::vector<std::string>;

namespace {

// Entries of the log from position `from` on.
Log since(const Log& log, std::size_t from) {
    // Iterator offsets are signed, hence the cast. `from` must not exceed the log's size; a mark
    // equal to the size, such as 12 in a log of 12 entries, gives an empty log. The result is a
    // copy, so later calls do not change it.
    return Log(log.begin() + static_cast<std::ptrdiff_t>(from), log.end());
}

// Keeps order and duplicates, so two devices called "Interface B" stay two entries in a
// comparison.
QStringList entries(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Brings the program's own lists into the type that entries() returns, so that one QCOMPARE covers
// length, order and text.
QStringList texts(const std::vector<std::string>& list) {
    QStringList converted;
    for (const std::string& entry : list)
        converted << QString::fromStdString(entry);
    return converted;
}

} // namespace

// One object serves the whole run, so its members outlive a test and init() has to renew them. Qt
// Test runs the private slots as tests; a slot named like another plus _data supplies that one's
// rows.
class TestMainWindow : public QObject {
    Q_OBJECT

    FakeMidiSystem sys;
    ScratchSettingsFile ini;
    // A reference, not a copy: whatever path `ini` holds at the time is the one that the window
    // gets and the tests look at.
    const QString& iniPath = ini.path;
    QStringList errors;

    // The functions are matched by position: pause, beep, error, settings path. They capture
    // `this`, so a window must not outlive the test object. The pause is merely logged, so a send
    // does not hold up the test for its 200 ms.
    SystemFunctions services() {
        return {[this](int ms) { sys.log.push_back("sleep " + std::to_string(ms)); },
                [this] { sys.log.push_back("beep"); },
                [this](const QString& message) {
                    // The plain text goes to `errors` for tests that care about the message alone;
                    // the log gets it with a prefix, which shows where it fell among the port
                    // calls.
                    errors << message;
                    sys.log.push_back("error " + message.toStdString());
                },
                [this] {
                    return std::filesystem::path(iniPath.toStdString());
                }};
    }

    // With `show` false the window stays as its constructor left it, before the settings are read.
    // The caller owns the window, and it closes no later than the end of the test function.
    std::unique_ptr<MainWindow> makeWindow(bool show = true) {
        auto w = std::make_unique<MainWindow>(sys, services());
        if (show) {
            w->show();
            // Without an active window QApplication::focusWidget() is null, and the tests that
            // send keys to the focused widget would have no target.
            QApplication::setActiveWindow(w.get());
            // A timeout gives a warning and not a failure, so tests that do not depend on the
            // focus can still pass.
            if (!QTest::qWaitForWindowActive(w.get()))
                qWarning("window not active");
        }
        return w;
    }

    // The point (10, 10) lies inside the 293 by 25 pixel button. The events are delivered before
    // the call returns, so the log can be compared right after it.
    void press(MainWindow& w, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(w.SendBtn, button, {}, QPoint(10, 10));
        QTest::mouseRelease(w.SendBtn, button, {}, QPoint(10, 10));
    }

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one.
    void init() {
        // Assigning a whole new service also drops the log, the refused ports and a lost
        // connection left by the test before.
        sys = FakeMidiSystem{};
        // The equal names reveal a port chosen by name instead of by position: entry 2 must open
        // device 1 and entry 3 device 2.
        sys.devices = {"Synth A", "Interface B", "Interface B"};
        // Entry 0 as the system's default output, not a port of the program's own.
        sys.countsConnections = false;
        ini.reset();
        errors.clear();
        // The decimal symbol is shared by the whole process and one test changes it. Setting it
        // here keeps expected texts such as "7000.80 uS" independent of the system's locale and of
        // the test order.
        SetDecimalSymbol(".");
    }

    void windowProperties() {
        auto w = makeWindow(false);
        QCOMPARE(w->windowTitle(), QString("zerlan Settings utility"));
        QCOMPARE(w->size(), QSize(315, 332));
        // Equal minimum and maximum sizes are what makes the window impossible to resize.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w->palette().color(QPalette::Window), QColor(191, 205, 219));
        QCOMPARE(w->font().family(), QString("Tahoma"));
        // pixelSize() is -1 for a font sized in points, so this also holds the font to a size that
        // does not vary with the screen's resolution.
        QCOMPARE(w->font().pixelSize(), 12);
        QCOMPARE(w->Label2->font().family(), QString("MS Sans Serif"));
        QCOMPARE(w->Label2->font().pixelSize(), 13);
        QCOMPARE(w->SRLabel->font().family(), QString("Tahoma"));
        // The icon theme's pictures up to 64 pixels (QIcon never enlarges a picture), each the
        // installed PNG's pixels exactly, in the form the toolkit keeps them in (alpha
        // premultiplied).
        for (int size : {16, 22, 24, 32, 48, 64}) {
            constexpr QImage::Format kept = QImage::Format_ARGB32_Premultiplied;
            // Both pictures are converted to the same format, because premultiplying rounds
            // colours and drops those of fully transparent pixels; a comparison with the raw file
            // could differ there.
            const QImage shown = w->windowIcon().pixmap(size, size).toImage().convertToFormat(kept);
            const QImage installed(QStringLiteral(ICON_FOLDER "/dodoraz-%1.png").arg(size));
            // Checked before the pixels: a size absent from the icon would come back as a smaller
            // picture, and this names that cause plainly.
            QCOMPARE(shown.size(), QSize(size, size));
            QCOMPARE(shown, installed.convertToFormat(kept));
        }
        // A request for 256 gives 64, which shows that 64 is the largest picture the icon holds.
        QCOMPARE(w->windowIcon().pixmap(256, 256).size(), QSize(64, 64));
        QCOMPARE(w->MIDIOutCombo->toolTip(), QString("Use only HARDWARE ports!"));
        // The two blanks after the comma belong to the expected text.
        QCOMPARE(
            w->SRBar->toolTip(),
            QString("Drag slider to set Scanrate,  use arrow keys or buttons for fine adjustment"));
        QCOMPARE(w->SRBar->minimum(), 0);
        QCOMPARE(w->SRBar->maximum(), 16383);
        QCOMPARE(w->SRBar->singleStep(), 1);
        // A page step of one is why Page Up, Page Down and a click on the track move the slider no
        // further than an arrow key does.
        QCOMPARE(w->SRBar->pageStep(), 1);
        QCOMPARE(w->Timer1->interval(), 300);
        // Without a focus policy the button is skipped by Tab, so it is absent from the order that
        // tabOrder() expects.
        QCOMPARE(w->SendBtn->focusPolicy(), Qt::NoFocus);
        // This title is a text of its own, different from the window's caption; realErrorBox()
        // expects it on the error box too.
        QCOMPARE(QString::fromStdString(ApplicationTitle()),
                 QString("dodoraz - Configuration Utility"));
        // The name taskbars and window lists show for it.
        QCOMPARE(w->windowIconText(), QString("dodoraz - Configuration Utility"));
    }

    // The name in a row is also the key into the map in controlPlaces(). A new row needs an entry
    // there, otherwise at() throws.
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
        // Built anew for each row, since the pointers belong to the window made for that row.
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
        // The rows without a size are all labels, which makes the cast to QLabel valid. Their
        // width depends on the font, so the test asks for no exact size, just enough room for the
        // whole text.
        if (rect.width() > 0)
            QCOMPARE(got.size(), rect.size());
        else
            QVERIFY(got.width() >= static_cast<QLabel*>(byName.at(name))->sizeHint().width());
    }

    // The closed port list shows the whole text of entry 0 as the Linux service names it (the
    // program's own virtual output), not a cut one.
    void closedPortListShowsEntry0() {
        // Has to precede makeWindow(), because the entry's text is fetched while the port list is
        // built.
        sys.defaultName = RtMidiSystem::VirtualPortDescription;
        auto w = makeWindow();
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 0);
        QStyleOptionComboBox option;
        // initFrom() copies the general state such as rectangle, font metrics and palette, but
        // nothing specific to a combo box, so the text is set separately.
        option.initFrom(w->MIDIOutCombo);
        option.currentText = w->MIDIOutCombo->currentText();
        // The style knows how much of the box the frame and the arrow take; what remains is the
        // room for the text.
        const QRect field = w->MIDIOutCombo->style()->subControlRect(
            QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, w->MIDIOutCombo);
        // Guards the width check below: with a shorter name in entry 0 that check would pass
        // without proving anything.
        QCOMPARE(option.currentText, QString(RtMidiSystem::VirtualPortDescription));
        QVERIFY2(w->MIDIOutCombo->fontMetrics().horizontalAdvance(option.currentText) <=
                     field.width(),
                 qPrintable(
                     QStringLiteral("%1 px of text in a field of %2 px")
                         .arg(w->MIDIOutCombo->fontMetrics().horizontalAdvance(option.currentText))
                         .arg(field.width())));
    }

    void listEntries() {
        auto w = makeWindow(false);
        QCOMPARE(entries(w->ModeCBox), texts(ModeEntries()));
        QCOMPARE(entries(w->RCBox), texts(CurveEntries()));
        QCOMPARE(entries(w->MCBox), texts(ChannelEntries()));
        QCOMPARE(entries(w->P1Box), texts(ControllerEntries()));
        QCOMPARE(entries(w->P2Box), texts(ControllerEntries()));
        QCOMPARE(entries(w->P3Box), texts(ControllerEntries()));
        QCOMPARE(entries(w->MIDIOutCombo),
                 QStringList({"Default output", "Synth A", "Interface B", "Interface B"}));
        // A braced list in a range-for needs elements of one type, so the pointers to the derived
        // boxes are cast to the base class.
        for (QComboBox* box :
             {static_cast<QComboBox*>(w->MIDIOutCombo), static_cast<QComboBox*>(w->ModeCBox),
              w->RCBox, w->MCBox, w->P1Box, w->P2Box, w->P3Box})
            QCOMPARE(box->maxVisibleItems(), 8);
        // Being editable, the mode list can hold text that matches no entry, which selectedEntry()
        // reports as -1.
        QVERIFY(w->ModeCBox->isEditable());
        QVERIFY(!w->RCBox->isEditable());
        QVERIFY(!w->MIDIOutCombo->isEditable());
    }

    // Creation: the controls' starting values, then the port list built and the mapper opened.
    void creation() {
        auto w = makeWindow(false);
        // After one first count, each of the four entries takes a count and a describe, from -1
        // for the default output to 2. The last three calls open the default port. A device's
        // number is its entry's index less one.
        QVERIFY(sys.log ==
                (Log{"count", "count", "describe -1", "count", "describe 0", "count", "describe 1",
                     "count", "describe 2", "count", "describe -1", "open -1"}));
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 0);
        // The field already shows a text although no entry is selected, so text and selection have
        // to be checked separately.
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

    // The first show's values in the controls; the values themselves are tst_main_logic's.
    void firstStartWithoutSettingsFile() {
        auto w = makeWindow();
        const TDeviceSettings defaults;
        QCOMPARE(w->Unit().CurrentSettings(), defaults);
        // Both figures express one timing, as a period and as a rate: 1000000 / 7000.80 is 142.84.
        QCOMPARE(w->SRLabel->text(), QString("7000.80 uS / 142.84 Hz"));
        // QRect::right() is left + width - 1, so a last pixel column of 303 gives the edge 304.
        QCOMPARE(w->SRLabel->geometry().right() + 1, 304); // grew to the left of its right edge
        QCOMPARE(w->ModeCBox->currentText(), QString("Changeover key contacts"));
        QCOMPARE(w->P3Box->currentText(), QString("9:"));
    }

    // A stored mode that names no entry leaves the mode list's field empty.
    void showWithValuesOutsideTheLists() {
        // The list has three entries, 0 to 2, so 3 is the first value beyond it. The file must
        // exist before makeWindow(), whose show reads it.
        ini.write("[Settings]\nScanmatrix Type=3\n");
        auto w = makeWindow();
        QCOMPARE(w->ModeCBox->selectedEntry(), -1);
        QCOMPARE(w->ModeCBox->currentText(), QString());
    }

    // Starts on the port list and follows Tab through eight steps back to it, which proves that
    // the order is a closed ring.
    void tabOrder() {
        auto w = makeWindow();
        w->MIDIOutCombo->setFocus();
        const QList<QWidget*> expected{w->SRBar, w->RCBox, w->MCBox,    w->P1Box,
                                       w->P2Box, w->P3Box, w->ModeCBox, w->MIDIOutCombo};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            // The mode list is editable, so the focus may sit in its inner line edit; a focused
            // child therefore counts as the list itself.
            QVERIFY2(focused == next || next->isAncestorOf(focused),
                     qPrintable(focused->metaObject()->className()));
        }
        // One step back from the port list must reach the mode list, so the ring also holds in the
        // other direction.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(w->ModeCBox->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == w->ModeCBox);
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
        // At the maximum the step is cut off: 16383 stays 16383 and does not wrap to 0.
        QTest::newRow("Right at the end") << int(Qt::Key_Right) << 16383 << 16383;
    }
    void sliderKeys() {
        QFETCH(int, key);
        QFETCH(int, from);
        QFETCH(int, to);
        auto w = makeWindow();
        // The label has to follow this call too. In the row that starts at 16383 the key changes
        // nothing, so the label's text can come from nowhere else.
        w->SRBar->setValue(from);
        QTest::keyClick(w->SRBar, Qt::Key(key));
        QCOMPARE(w->SRBar->value(), to);
        QCOMPARE(w->SRLabel->text(), QString::fromStdString(ScanTimingText(to)));
    }

    // The wheel turned towards the user moves the slider as Down does, towards 16383, by one
    // position for each notch.
    void sliderWheel_data() {
        // Qt counts 120 units for one notch of a usual wheel, negative when turned towards the
        // user. So -240 in a single event is two notches, from 100 to 102.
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
        // sendEvent() returns after the event was handled, so no waiting is needed before the
        // checks.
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
        // Entry 0 gives way to entry 1, which is device 0: the old port is closed before the new
        // one is looked up and opened.
        QTest::keyClick(w->MIDIOutCombo, Qt::Key_Down);
        QVERIFY(since(sys.log, mark) == (Log{"close -1", "count", "describe 0", "open 0"}));

        mark = sys.log.size();
        QWheelEvent wheel(QPointF(5, 5), w->MIDIOutCombo->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // One notch towards the user moves from entry 1 to entry 2, as the Down key would.
        QApplication::sendEvent(w->MIDIOutCombo, &wheel);
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 2);
        QVERIFY(since(sys.log, mark) == (Log{"close 0", "count", "describe 1", "open 1"}));

        // The same name twice: the second entry opens the second device.
        mark = sys.log.size();
        w->MIDIOutCombo->showPopup();
        // The popup may take a moment to appear, so the condition is polled instead of checked
        // once.
        QTRY_VERIFY(w->MIDIOutCombo->view()->isVisible());
        QTest::keyClick(w->MIDIOutCombo->view(), Qt::Key_Down);
        // The list must still be open here, which shows that the port switched on the step itself
        // and not on confirming the choice.
        QVERIFY(w->MIDIOutCombo->view()->isVisible());
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 3);
        QVERIFY(since(sys.log, mark) == (Log{"close 1", "count", "describe 2", "open 2"}));
        mark = sys.log.size();
        QTest::keyClick(w->MIDIOutCombo->view(), Qt::Key_Home);
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 0);
        QTest::keyClick(w->MIDIOutCombo->view(), Qt::Key_Return);
        // The mark was taken before Home, so this covers Return as well: confirming the entry that
        // Home already chose must not open the port a second time.
        QVERIFY(since(sys.log, mark) == (Log{"close 2", "count", "describe -1", "open -1"}));
        QVERIFY(errors.isEmpty());
    }

    void portSwitchToVanishedDevice() {
        auto w = makeWindow();
        // Removed after the list was built, so entry 3 still stands for device 2, which no longer
        // exists.
        sys.devices.pop_back();
        w->MIDIOutCombo->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w->MIDIOutCombo, Qt::Key_Down);
        // Exactly one message for three steps: entries 1 and 2 open normally and the third step
        // fails.
        QCOMPARE(errors, QStringList{"Invalid device ID"});
        // The port of entry 2 is closed before the switch fails, and no port takes its place.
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
        // Entry 0 counts as well: in the "short" row its text and not the device's name may be the
        // widest.
        const int widest = std::max(metrics.horizontalAdvance(port),
                                    metrics.horizontalAdvance(w->MIDIOutCombo->itemText(0)));
        w->MIDIOutCombo->showPopup();
        QWidget* popup = w->MIDIOutCombo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // The box is 189 pixels wide, so the list starts to outgrow it at a widest text of 165
        // pixels: 165 + 25 = 190.
        QCOMPARE(popup->width(), std::max(widest + 25, 189));
        QCOMPARE(popup->x(), w->MIDIOutCombo->mapToGlobal(QPoint(0, 0)).x());
        w->MIDIOutCombo->hidePopup();
    }

    // Every list opens below its field with at most 8 rows (the others scroll), as wide as its
    // box: only the port list asks for more, and its entries here are short.
    void openedListRows_data() {
        // The port list's rows surround the limit: 7 devices and the default output fill 8 rows
        // exactly, one more device makes the list scroll.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("devices"); // of the MIDI service: the port list has one more
        QTest::addColumn<int>("rows");
        QTest::newRow("MIDIOutCombo") << "MIDIOutCombo" << 3 << 4;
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
        // The division drops a partly visible row, so the result is the number of rows shown in
        // full.
        QCOMPARE(view->viewport()->height() / rowHeight, rows);
        // The scroll bar must appear exactly when entries are left over: not for 8 entries in 8
        // rows, but for 9.
        QCOMPARE(view->verticalScrollBar()->isVisible(), box->count() > rows);
        QCOMPARE(view->window()->width(), box->width());
        // Beside its field, not over it.
        const QRect field(box->mapToGlobal(QPoint(0, 0)), box->size());
        // Both rectangles are in screen coordinates. A popup that merely touches the field's edge
        // does not intersect it.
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
        // Starts on another entry than the one typed, so that the typing has to move the
        // selection.
        w->RCBox->setCurrentIndex(1);
        w->RCBox->setFocus();
        // The text contains a blank, the key that would normally open a closed combo box; here it
        // must count as part of the search.
        QTest::keyClicks(w->RCBox, "Curve 3");
        QVERIFY(!w->RCBox->view()->isVisible());
        QCOMPARE(w->RCBox->currentIndex(), 3);
        w->P1Box->setFocus();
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
        for (QComboBox* box : {static_cast<QComboBox*>(w->MIDIOutCombo), w->MCBox,
                               static_cast<QComboBox*>(w->ModeCBox)}) {
            // Set before the mark is taken, so port calls that this change may cause are not
            // counted against the keys.
            box->setCurrentIndex(1);
            box->setFocus();
            const std::size_t mark = sys.log.size();
            QVERIFY(QApplication::focusWidget()); // the mode list's field, or the list itself
            // For the mode list this is the inner line edit, so the key must work from there as
            // well.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                            Qt::KeyboardModifiers(modifiers));
            QTRY_VERIFY(box->view()->isVisible());
            QCOMPARE(box->currentIndex(), 1);
            // While the list is open its view gets the keys, so the closing key is sent there.
            QTest::keyClick(box->view(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTRY_VERIFY(!box->view()->isVisible());
            QCOMPARE(box->currentIndex(), 1);
            // Opening and closing must not touch the MIDI service, not even for the port list.
            QVERIFY(since(sys.log, mark).empty());
        }
    }

    // Typed letters and the wheel in the open port list switch the port at once, as steps do.
    void portListOpenTypingAndWheel() {
        // Distinct names let the typed text point to one device; they must be set before the
        // window builds its list.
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
        // Four letters cause one switch: "K" already finds the entry and the remaining letters
        // keep it.
        QVERIFY(since(sys.log, mark) == (Log{"close -1", "count", "describe 2", "open 2"}));

        mark = sys.log.size();
        QWheelEvent up(QPointF(5, 5), view->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Turned away from the user, the wheel goes back one entry, from 3 to 2. It is sent to the
        // viewport, the part of the view that receives the mouse.
        QApplication::sendEvent(view->viewport(), &up);
        QVERIFY(view->isVisible());
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 2);
        QVERIFY(since(sys.log, mark) == (Log{"close 2", "count", "describe 1", "open 1"}));
        QTest::keyClick(view, Qt::Key_Escape);
        // Escape closes the list but does not undo the switch: the port that is already open stays
        // chosen.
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
        // The middle of the range puts the thumb near the middle of the 309 pixel wide bar,
        // leaving track on both sides for the clicks at 20 and 290.
        w->SRBar->setValue(8192);
        const QPoint at(x, w->SRBar->height() / 2);
        QTest::mousePress(w->SRBar, Qt::MouseButton(button), {}, at);
        // Released at once, before the bar's auto-repeat could add further steps.
        QTest::mouseRelease(w->SRBar, Qt::MouseButton(button), {}, at);
        QCOMPARE(w->SRBar->value(), to);
        QCOMPARE(w->SRLabel->text(), QString::fromStdString(ScanTimingText(to)));
    }

    void modeListTyping() {
        auto w = makeWindow();
        QLineEdit* edit = w->ModeCBox->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, "par");
        // The match ignores case, and the field takes over the entry's own spelling: "par" becomes
        // "Par" plus the rest.
        QCOMPARE(w->ModeCBox->selectedEntry(), 1);
        QCOMPARE(edit->text(), QString("Parallel key contacts"));
        // The completed rest is left selected, so that the next key replaces it instead of being
        // inserted before it.
        QCOMPARE(edit->selectedText(), QString("allel key contacts"));
        QCOMPARE(w->Unit().CurrentSettings().ScanMatrixType, 1);
        QTest::keyClicks(edit, "x"); // replaces the filled-in rest
        QCOMPARE(edit->text(), QString("Parx"));
        // "Parx" begins no entry, so the selection is dropped, and the settings follow with -1
        // instead of keeping the last valid mode.
        QCOMPARE(w->ModeCBox->selectedEntry(), -1);
        QCOMPARE(w->Unit().CurrentSettings().ScanMatrixType, -1);
        // The low seven bits of -1 are all ones, 0x7F, which is still a valid MIDI data byte
        // because those stay below 0x80.
        QCOMPARE(BuildConfigMessage(w->Unit().CurrentSettings())[6], std::uint8_t(0x7F));
        QTest::keyClick(edit, Qt::Key_Backspace); // deleting completes nothing
        // "Par" would match entry 1 again. If deleting completed it, the user could never shorten
        // the text.
        QCOMPARE(edit->text(), QString("Par"));
        QCOMPARE(w->ModeCBox->selectedEntry(), -1);
        QTest::keyClicks(edit, "allel key contacts");
        // Once typed out in full the text selects its entry again.
        QCOMPARE(w->ModeCBox->selectedEntry(), 1);
    }

    // With its list open, what is typed still goes into the mode list's field, replacing the
    // text marked on opening, and completes there; the list stays open, its highlight on the
    // entry that the field selects.
    void modeListTypingWhileOpen() {
        auto w = makeWindow();
        w->ModeCBox->setFocus();
        // Puts the cursor at the end with nothing selected. The typed letters can then replace the
        // old text only if opening the list marks it.
        w->ModeCBox->lineEdit()->end(false);
        w->ModeCBox->showPopup();
        QAbstractItemView* view = w->ModeCBox->view();
        QTRY_VERIFY(view->isVisible());
        // Sent to the view, which has the keyboard while the list is open; the letters have to be
        // passed on to the field.
        QTest::keyClicks(view, "par");
        QVERIFY(view->isVisible());
        QCOMPARE(w->ModeCBox->lineEdit()->text(), QString("Parallel key contacts"));
        QCOMPARE(w->ModeCBox->lineEdit()->selectedText(), QString("allel key contacts"));
        QCOMPARE(w->ModeCBox->selectedEntry(), 1);
        QCOMPARE(view->currentIndex().row(), 1);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(w->ModeCBox->selectedEntry(), 1);
        QCOMPARE(w->ModeCBox->currentText(), QString("Parallel key contacts"));
    }

    // Any mouse button on the button sends, and the caption and the timer follow.
    void sendAction_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void sendAction() {
        QFETCH(int, button);
        auto w = makeWindow();
        const std::size_t mark = sys.log.size();
        press(*w, Qt::MouseButton(button));
        // The message goes to the default port first, then come the pause and the beep. All of it
        // is done when press() returns.
        QVERIFY(since(sys.log, mark) == (Log{"send -1", "sleep 200", "beep"}));
        QCOMPARE(w->SendBtn->text(), QString("Done!"));
        QVERIFY(w->Timer1->isActive());
        // The first tick of the 300 ms timer ends the feedback.
        QTRY_COMPARE(w->SendBtn->text(), QString("Send Configuration!"));
        // The tick also stops the timer, so the feedback runs once for each press.
        QVERIFY(!w->Timer1->isActive());
    }

    void doubleClickSendsTwice() {
        auto w = makeWindow();
        const std::size_t mark = sys.log.size();
        // What a double click delivers: press, release, double click, release.
        QTest::mouseClick(w->SendBtn, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseDClick(w->SendBtn, Qt::LeftButton, {}, QPoint(10, 10));
        // The second press sends in full although the feedback of the first may still be showing.
        QVERIFY(since(sys.log, mark) ==
                (Log{"send -1", "sleep 200", "beep", "send -1", "sleep 200", "beep"}));
    }

    void keyboardCannotSend() {
        auto w = makeWindow();
        const std::size_t mark = sys.log.size();
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_S})
            QTest::keyClick(w.get(), key);
        // Delivered straight to the button, which the focus would never do, so that the button's
        // own key handling is covered as well.
        QTest::keyClick(w->SendBtn, Qt::Key_Space);
        QTest::keyClick(w.get(), Qt::Key_S, Qt::AltModifier);
        // rfind() with position 0 matches only at the start of an entry. Other log entries are
        // allowed; just a send is not.
        for (const std::string& entry : since(sys.log, mark))
            QVERIFY(entry.rfind("send", 0) != 0);
    }

    // Picking the entry that is already chosen: nothing while its port is fine; after the
    // service went away, the pick reopens it.
    void pickingTheSameEntry() {
        // Entry 1 is device 0, so the reopening below is logged as "open 0".
        ini.write("[MIDI I/O]\nMIDIOutIDX=1\n");
        auto w = makeWindow();
        // The open list's highlight stands on the chosen entry, so Return picks it again. A failed
        // check inside leaves the lambda and not the test, but is still recorded as a failure.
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
        // Just the two ends are compared: the lost port is given up first, and the chosen one is
        // open at the end.
        QCOMPARE(log.front(), std::string("close lost"));
        QCOMPARE(log.back(), std::string("open 0"));
        QCOMPARE(errors, QStringList());
        QCOMPARE(w->MIDIOutCombo->currentIndex(), 1);
    }

    void sendWithoutPortShowsError() {
        // Covers the default output and all three devices, so no port can open, whichever is
        // tried.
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
        // A failed send must leave no trace of success: the caption stays, no timer runs, and the
        // button does not remain pressed.
        QCOMPARE(w->SendBtn->text(), QString("Send Configuration!"));
        QVERIFY(!w->Timer1->isActive());
        QVERIFY(!w->SendBtn->isDown());
    }

    void listsAloneSendNothing() {
        auto w = makeWindow();
        const std::size_t mark = sys.log.size();
        w->MCBox->setFocus();
        QTest::keyClick(w->MCBox, Qt::Key_Down);
        QTest::keyClick(w->P1Box, Qt::Key_Down);
        QVERIFY(since(sys.log, mark).empty());
        // Changed lists are kept in memory; nothing has created the settings file by this point.
        QVERIFY(!QFile::exists(iniPath));
    }

    // The window's shows and closes reach the unit: only the first show reads the file, a close
    // that the unit refuses keeps the window, and the close at the session's end writes nothing.
    void showAndCloseReachTheUnit() {
        ini.write("[Settings]\nScanrate=5\n");
        auto w = makeWindow(false);
        std::size_t mark = sys.log.size();
        w->show();
        // The first show applies the stored settings, which includes closing and reopening the
        // chosen port.
        QVERIFY(since(sys.log, mark) == (Log{"close -1", "count", "describe -1", "open -1"}));
        QCOMPARE(w->SRBar->value(), 5);
        w->hide();
        mark = sys.log.size();
        w->show();
        QCOMPARE(since(sys.log, mark), Log{});

        // Differs from the stored 5, so the file's content later tells whether a close wrote it.
        w->SRBar->setValue(300);
        // Makes the write fail. On Linux root may write regardless, so this step needs an ordinary
        // user.
        QVERIFY(QFile::setPermissions(iniPath, QFile::ReadOwner));
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(errors, QStringList{"Unable to write to " + iniPath});
        // Writable again, so the unchanged file at the end proves that the closing wrote nothing,
        // and not that writing failed.
        QVERIFY(QFile::setPermissions(iniPath, QFile::ReadOwner | QFile::WriteOwner));
        w->EndSession();
        QVERIFY(w->close());
        QVERIFY(!w->isVisible());
        QCOMPARE(ini.read(), QByteArray("[Settings]\nScanrate=5\n"));
    }

    // A logoff that the user cancelled leaves the program running: a later close that the user
    // asks for through the window system writes the settings as always.
    void closeAfterCancelledLogoffWrites() {
        auto w = makeWindow();
        w->EndSession();
        w->SRBar->setValue(77);
        QCloseEvent request;
        // Marks the event as coming from the window system, which is how the window tells the
        // user's close from one made by the program.
        QSpontaneKeyEvent::setSpontaneous(&request);
        // Calls notify() directly, because QApplication::sendEvent() would clear the spontaneous
        // mark.
        QApplication::instance()->notify(w.get(), &request);
        QVERIFY(request.isAccepted());
        QCOMPARE(ReadSettings(iniPath.toStdString()).Scanrate, 77);
    }

    // Uses the real box instead of the logging function from services(). The box runs its own
    // event loop until it is closed, so what it shows has to be read from inside that loop.
    void realErrorBox() {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QList<QAbstractButton*> buttons;
        bool modal = false;
        // Must be set before the box opens: the timer fires in the box's loop, while the captured
        // locals are still alive.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons();
            modal = box->isModal();
            // Ends the box's loop; ShowErrorBox() would not return without it.
            box->button(QMessageBox::Ok)->click();
        });
        ShowErrorBox(nullptr, "Invalid device ID");
        QCOMPARE(title, QString("dodoraz - Configuration Utility"));
        // The box adds the full stop to the message it is given.
        QCOMPARE(text, QString("Invalid device ID."));
        QCOMPARE(icon, QMessageBox::Critical);
        // The pointers belong to a box that is already closed, so the list is counted and its
        // buttons are not touched.
        QCOMPARE(buttons.size(), 1);
        QVERIFY(modal);
    }

    void localeChangeRefreshesDecimalSymbol() {
        auto w = makeWindow();
        // An unlikely separator makes it visible whether the event really replaced it. init()
        // restores the point for the next test.
        SetDecimalSymbol("#");
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(w.get(), &change);
        QCOMPARE(QString::fromStdString(DecimalSymbol()), QLocale::system().decimalPoint());
    }
};

// Supplies main() with a QApplication and runs the slots. The class is declared in a .cpp file, so
// its generated moc code has to be included below it.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
