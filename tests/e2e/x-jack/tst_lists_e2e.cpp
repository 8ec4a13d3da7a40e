#include "config/ConfigMessage.h"
#include "support/AppUnderTest.h"
#include "support/JackServer.h"
#include "support/MessageBytes.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QByteArray Prepared =
    "[MIDI I/O]\nMIDIOutIDX=1\n[Settings]\nScanmatrix Type=1\nScanrate=8192\n"
    "Response Curve=1\nMIDI Channel=2\nPot1 Controller=1\nPot2 Controller=11\n"
    "Pot3 Controller=64\n";

// A receiver whose port name is far wider than the port list's box (189 pixels).
const QString LongReceiver = QStringLiteral("a_receiver_with_a_name_much_wider_than_the_box");

// Pixel rows of an opened list that belong to its highlighted entry: the rows where most pixels
// are coloured (the highlight), unlike the grey and black of the text, frame and scroll bar.
int highlightHeight(const QImage& image) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        int coloured = 0;
        for (int x = 0; x < image.width(); ++x)
            coloured += QColor(image.pixel(x, y)).hsvSaturation() > 100 ? 1 : 0;
        rows += coloured > image.width() / 2 ? 1 : 0;
    }
    return rows;
}

} // namespace

// The window's lists, slider and button in a real X server, used with real input events; what
// they do is read where the user would see it: on the screen, at the JACK receiver, in the
// connections of the program's port.
class TestListsEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<JackServer> jack;
    std::unique_ptr<XServer> x;
    std::unique_ptr<AppUnderTest> app;
    // What the window holds now, as the tests change it.
    TDeviceSettings state{1, 1, 8192, 1, 2, 1, 11, 64};
    std::size_t sentToA = 0;

    QString click(int left, int top, const QString& button = QStringLiteral("1")) {
        const auto r = x->xdotool({"mousemove", "--window", app->window, QString::number(left),
                                   QString::number(top), "click", button});
        return r.exitCode == 0 ? QString() : QStringLiteral("xdotool failed");
    }

    struct Geometry {
        QString window;
        int left = -1, top = -1, width = -1, height = -1;
    };

    // The opened list: the program's topmost pop-up window. Waits up to ms for one; an empty
    // window when none is open.
    Geometry openList(int ms = 5000) {
        const QDeadlineTimer deadline(ms);
        do {
            const QStringList lines = x->run(XHELPER_EXE, {"popups"}).out.split('\n');
            const QStringList f = lines.back().split(' ');
            if (f.size() == 5)
                return {f[0], f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()};
            QThread::msleep(20);
        } while (!deadline.hasExpired());
        return {};
    }

    bool closeList(const Geometry& list) {
        if (list.window.isEmpty() || x->xdotool({"key", "Escape"}).exitCode != 0)
            return false;
        const QDeadlineTimer deadline(5000);
        while (!openList(0).window.isEmpty() && !deadline.hasExpired())
            QThread::msleep(20);
        return openList(0).window.isEmpty();
    }

    // Presses SendBtn and returns what the receiver of the open port got last.
    Bytes sendAndReceive(const QString& receiver = QStringLiteral("receiverA")) {
        if (!app->pressSend("1"))
            return {};
        std::size_t& count = receiver == QLatin1String("receiverA") ? sentToA : sentToB;
        const auto got = jack->waitForMessages(++count, receiver);
        return got.size() == count ? got.back() : Bytes{};
    }
    std::size_t sentToB = 0;

    // The ports that the program's output port is connected to, as jack_lsp -c lists them.
    QStringList connections() {
        QProcess lsp;
        lsp.setProcessEnvironment(jack->environment());
        lsp.start("jack_lsp", {"-c"});
        if (!lsp.waitForFinished(5000))
            return {"jack_lsp did not finish"};
        QStringList found;
        bool ours = false;
        for (const QString& line :
             QString::fromLocal8Bit(lsp.readAllStandardOutput()).split('\n')) {
            if (!line.startsWith(' '))
                ours = line.startsWith("dodoraz:");
            else if (ours)
                found << line.trimmed();
        }
        return found;
    }

private slots:
    void initTestCase() {
        REQUIRE_JACK_TOOLS();
        REQUIRE_X_TOOLS();
        // In real time, a receiver keeps up on a busy machine. A synchronous server held every
        // cycle for up to its 5 s timeout whenever a client was starved: the window's caption
        // stayed "Done!" for over 5 s, and the clients could not close.
        jack = std::make_unique<JackServer>();
        QString why;
        QVERIFY2(jack->start(why), qPrintable(why));
        QVERIFY(jack->startReceiver("receiverA"));
        QVERIFY(jack->startReceiver("receiverB"));
        QVERIFY(jack->startReceiver(LongReceiver));
        x = std::make_unique<XServer>();
        QVERIFY2(x->start(why), qPrintable(why));
        app = std::make_unique<AppUnderTest>(*x, jack->environment());
        app->writeSettings(Prepared);
        if (!app->start()) // the diagnosis only on failure: it attaches gdb
            QFAIL(app->diagnosis().constData());
        QTRY_COMPARE_WITH_TIMEOUT(connections(), QStringList{"receiverA:input"}, 10000);
    }

    // An opened list shows at most 8 entries; the rows are counted on the screen, in units of
    // the highlighted entry's height. The lists without a dropped width open as wide as their
    // boxes, even where entries are wider.
    void openedListRows_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("rowHeight"); // 0: the style's
        QTest::addColumn<int>("width");     // 0: not checked here
        // The port list: the mapper and three receivers, rows 14 pixels high.
        QTest::newRow("MIDIOutCombo") << 200 << 22 << 4 << 14 << 0;
        QTest::newRow("ModeCBox, by its arrow") << 297 << 51 << 3 << 0 << 249;
        QTest::newRow("RCBox, 9 entries") << 224 << 147 << 8 << 0 << 161;
        QTest::newRow("MCBox, 16 entries") << 224 << 179 << 8 << 0 << 161;
        QTest::newRow("P1Box, 128 entries") << 224 << 211 << 8 << 0 << 161;
        QTest::newRow("P3Box, 128 entries") << 224 << 267 << 8 << 0 << 161;
    }
    void openedListRows() {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, rows);
        QFETCH(int, rowHeight);
        QFETCH(int, width);
        QCOMPARE(click(left, top), QString());
        const Geometry g = openList();
        QVERIFY(!g.window.isEmpty());
        QTemporaryDir dir;
        const QString png = dir.filePath("list.png");
        QCOMPARE(x->run(XHELPER_EXE, {"grab", g.window, png}).exitCode, 0);
        const QImage image(png);
        QCOMPARE(image.height(), g.height);
        const int h = highlightHeight(image);
        QVERIFY2(h > 8, qPrintable(QString("highlight %1 pixels").arg(h)));
        if (rowHeight > 0)
            QCOMPARE(h, rowHeight);
        // The frame around the rows is thinner than a row.
        QCOMPARE(g.height / h, rows);
        if (width > 0)
            QCOMPARE(g.width, width);
        QVERIFY(closeList(g));
        // Opening and closing picked nothing.
        QCOMPARE(sendAndReceive(), bytesOf(state));
    }

    // Typing the beginning of an entry into a closed list selects it; the blank is typed too.
    void typingSelectsInClosedList() {
        QCOMPARE(click(224, 147), QString()); // focus by click; it opens the list
        QVERIFY(closeList(openList()));
        QCOMPARE(x->xdotool({"type", "--delay", "40", "Curve 3"}).exitCode, 0);
        QVERIFY(openList(300).window.isEmpty());
        state.ResponseCurve = 3;
        QCOMPARE(sendAndReceive(), bytesOf(state));
        // A first letter again steps on to the next entry that begins with it.
        QTest::qWait(600); // a new search starts after the typing pause
        QCOMPARE(x->xdotool({"key", "c"}).exitCode, 0);
        state.ResponseCurve = 4;
        QCOMPARE(sendAndReceive(), bytesOf(state));
    }

    // A click on the track beside the thumb moves the slider by one position, with the left
    // button; the other buttons leave it where it is. A notch of the wheel moves it by one
    // position, towards 16383 when turned towards the user (X button 5), as Down does.
    void sliderTrackClicks_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("step");
        QTest::newRow("left, right of the thumb") << "1" << 280 << 1;
        QTest::newRow("left, left of the thumb") << "1" << 30 << -1;
        QTest::newRow("middle, right of the thumb") << "2" << 280 << 0;
        QTest::newRow("middle, left of the thumb") << "2" << 30 << 0;
        QTest::newRow("right, right of the thumb") << "3" << 280 << 0;
        QTest::newRow("wheel towards the user") << "5" << 280 << 1;
        QTest::newRow("wheel away from the user") << "4" << 280 << -1;
    }
    void sliderTrackClicks() {
        QFETCH(QString, button);
        QFETCH(int, left);
        QFETCH(int, step);
        QCOMPARE(click(left, 114, button), QString());
        state.Scanrate += step;
        QCOMPARE(sendAndReceive(), bytesOf(state));
    }

    // "Done!" stays at least 300 ms after the send action, which itself pauses 200 ms after the
    // press: the caption, as the X server shows it, cannot be back within 500 ms of the press.
    // The presses are spread over a tenth of a second so that the ends fall at different phases.
    void captionBackNotTooEarly() {
        // Each watch compares the caption drawn on the button with the one before its press;
        // the button's hovered or pressed shades, which the program may draw late on a busy
        // machine, do not count.
        QCOMPARE(x->xdotool({"mousemove", "--window", app->window, "60", "18"}).exitCode, 0);
        for (int i = 0; i < 8; ++i) {
            const auto r = x->run(
                XHELPER_EXE, {"press-watch", app->window, "12", "296", "293", "25", "1", "5000"});
            QCOMPARE(r.exitCode, 0);
            const QStringList times = r.out.split(' ');
            QCOMPARE(times.size(), 2);
            const double changed = times[0].toDouble();
            const double back = times[1].toDouble();
            if (changed < 0 || back < 0) // the program's threads, for the cause (it attaches gdb)
                QFAIL(qPrintable(QString("press %1: changed, back: %2\n").arg(i).arg(r.out) +
                                 QString::fromLocal8Bit(app->diagnosis())));
            QVERIFY2(back >= 500.0, qPrintable(QString("caption back after %1 ms").arg(back)));
            QTest::qWait(100 + 13 * i);
        }
        QCOMPARE(jack->waitForMessages(sentToA + 8, "receiverA").size(), sentToA + 8);
        sentToA += 8;
    }

    // The port list opens as wide as its widest entry in the list's font plus 25 pixels.
    void openedPortListWidth() {
        // The window's font: "Tahoma", 12 pixels, or the face the window puts in its place.
        QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                    QStringLiteral("Nimbus Sans")});
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(12);
        const int widest = QFontMetrics(font).horizontalAdvance(LongReceiver + ":input");
        QVERIFY(widest + 25 > 189);
        QCOMPARE(click(200, 22), QString());
        const Geometry list = openList();
        QVERIFY(!list.window.isEmpty());
        QCOMPARE(list.width, widest + 25);
        QVERIFY(closeList(list));
    }

    // Typing into the open port list switches the port at once, before the list closes.
    void typingInOpenPortListSwitches() {
        QCOMPARE(click(200, 22), QString());
        const Geometry list = openList();
        QVERIFY(!list.window.isEmpty());
        QCOMPARE(x->xdotool({"type", "--delay", "40", "receiverB"}).exitCode, 0);
        QTRY_COMPARE_WITH_TIMEOUT(connections(), QStringList{"receiverB:input"}, 5000);
        QCOMPARE(openList(0).window, list.window);
        QVERIFY(closeList(list));
        QCOMPARE(connections(), QStringList{"receiverB:input"});
        QCOMPARE(sendAndReceive("receiverB"), bytesOf(state));
    }

    // A failed test leaves no list open for the next one.
    void cleanup() {
        const Geometry open = openList(0);
        if (!open.window.isEmpty())
            closeList(open);
    }

    void cleanupTestCase() {
        app.reset();
        x.reset();
        jack.reset();
    }
};

QTEST_MAIN(TestListsEndToEnd)
#include "tst_lists_e2e.moc"
