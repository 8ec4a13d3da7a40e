#include "config/ConfigMessage.h"
#include "support/AppUnderTest.h"
#include "support/JackServer.h"

#include <QFile>
#include <QTest>
#include <memory>

using Bytes = std::vector<int>;

namespace {

// A settings file written on another system: CRLF line ends and a comment of the user's.
const QByteArray Prepared =
    "[MIDI I/O]\r\nMIDIOutIDX=1\r\n[Settings]\r\nScanmatrix Type=1\r\nScanrate=8192\r\n"
    "Response Curve=3\r\nMIDI Channel=9\r\nPot1 Controller=1\r\nPot2 Controller=11\r\n"
    "Pot3 Controller=64\r\n; tuned for the upper manual\r\n";

Bytes expectedBytes() {
    const ConfigMessage m = BuildConfigMessage(TDeviceSettings{1, 1, 8192, 3, 9, 1, 11, 64});
    return Bytes(m.begin(), m.end());
}

} // namespace

// The built program in a real X server, pressed with real input events, sending to a real JACK
// receiver, and writing its settings file on a real close request.
class TestWindowEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<JackServer> jack;
    std::unique_ptr<XServer> x;
    std::unique_ptr<AppUnderTest> app;

private slots:
    void initTestCase() {
        REQUIRE_JACK_TOOLS();
        REQUIRE_X_TOOLS();
        jack = std::make_unique<JackServer>();
        QString why;
        QVERIFY2(jack->start(why), qPrintable(why));
        QVERIFY(jack->startReceiver("receiverA"));
        QVERIFY(jack->startReceiver("receiverB"));
        x = std::make_unique<XServer>();
        QVERIFY2(x->start(why), qPrintable(why));
        app = std::make_unique<AppUnderTest>(*x, jack->environment(), jack.get());
        app->writeSettings(Prepared);
    }

    // The program stays for the next function: a failure shows where it stands now.
    void cleanup() {
        if (QTest::currentTestFailed() && app && app->process.state() == QProcess::Running)
            app->diagnosis();
    }

    void windowCaption() {
        if (!app->start()) // the diagnosis only on failure: it attaches gdb
            QFAIL(app->diagnosis().constData());
        QCOMPARE(x->xdotool({"getwindowname", app->window}).out, AppUnderTest::MainTitle);
        // The name taskbars and window lists show for it.
        const XServer::Result icon = x->run("xprop", {"-id", app->window, "_NET_WM_ICON_NAME"});
        QCOMPARE(icon.exitCode, 0);
        QCOMPARE(icon.out,
                 QString("_NET_WM_ICON_NAME(UTF8_STRING) = \"dodoraz - Configuration Utility\""));
    }

    // The icon's PNG pictures are read by the toolkit's own reader: asking every image format
    // plugin to recognise them loads the plugins and their libraries (JPEG's too) at each start.
    void startLoadsNoImageFormatPlugin() {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(app->process.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Gui")); // the program's own mappings, readable
        QByteArray plugins;
        for (const QByteArray& line : mapped.split('\n'))
            if (line.contains("/imageformats/"))
                plugins += line + '\n';
        QVERIFY2(plugins.isEmpty(), plugins.constData());
    }

    void pressesWithEveryButtonSend() {
        QVERIFY(jack->waitForConnection("dodoraz:output", "receiverA:input"));
        std::size_t count = 0;
        for (const char* button : {"1", "3", "2"}) {
            QVERIFY(app->pressSend(button));
            const auto got = jack->waitForMessages(++count, "receiverA");
            QCOMPARE(got.size(), count);
            QCOMPARE(got.back(), expectedBytes());
        }
        // A double click sends twice.
        QVERIFY(app->pressSend("1", {"--repeat", "2", "--delay", "60"}));
        const auto got = jack->waitForMessages(count + 2, "receiverA");
        QCOMPARE(got.size(), count + 2);
        QCOMPARE(got.back(), expectedBytes());
    }

    void keyboardPicksAnotherPort() {
        QVERIFY(app->keys({"Down"}));
        QVERIFY(jack->waitForConnection("dodoraz:output", "receiverB:input"));
        QVERIFY(app->pressSend("1"));
        const auto got = jack->waitForMessages(1, "receiverB");
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], expectedBytes());
    }

    void closeRequestWritesSettings() {
        QVERIFY(app->requestClose());
        QVERIFY(app->finishedCleanly());
        QCOMPARE(app->readSettings(), QByteArray(Prepared).replace("MIDIOutIDX=1", "MIDIOutIDX=2"));
        // The program prints nothing.
        QCOMPARE(app->output(), QByteArray());
    }

    void readOnlySettingsRefuseTheClose() {
        const QByteArray before = app->readSettings();
        if (!app->start()) // the diagnosis only on failure: it attaches gdb
            QFAIL(app->diagnosis().constData());
        QVERIFY(QFile::setPermissions(app->settingsPath(),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(app->requestClose());
        const QString box = app->waitForBox();
        QVERIFY(!box.isEmpty());
        QCOMPARE(app->process.state(), QProcess::Running);
        QVERIFY(!x->waitForWindow(AppUnderTest::MainTitle, 1000).isEmpty());
        QCOMPARE(app->readSettings(), before);

        // Dismissed, and with the file writable again, the next close ends the program.
        QVERIFY(app->dismissBox(box));
        QCOMPARE(app->process.state(), QProcess::Running);
        QVERIFY(QFile::setPermissions(app->settingsPath(), QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(app->requestClose());
        QVERIFY(app->finishedCleanly());
        QCOMPARE(app->readSettings(), before);
    }

    // A logoff or shutdown ends the program without writing, and its port goes away with it.
    void terminationWritesNothing() {
        const QByteArray before = app->readSettings();
        if (!app->start()) // the diagnosis only on failure: it attaches gdb
            QFAIL(app->diagnosis().constData());
        QVERIFY(app->keys({"Up"})); // changes the port in the window only
        app->terminate();
        QVERIFY(app->finishedCleanly());
        QCOMPARE(app->readSettings(), before);
        QTRY_VERIFY(jack->ports().filter("dodoraz").isEmpty());
    }

    void cleanupTestCase() {
        app.reset();
        x.reset();
        jack.reset();
    }
};

QTEST_GUILESS_MAIN(TestWindowEndToEnd)
#include "tst_window_e2e.moc"
