/*
 * Drives the built window program from outside and checks what reaches two JACK receivers and what
 * ends up in its settings file. The test slots share one process object and one window id, and
 * QTest runs them in declared order: windowCaption starts the program, the next two press its
 * button and change its port, and closeRequestWritesSettings ends it. The last test starts it
 * again on the file that run left behind, so a slot that is moved loses its starting state.
 */
#include "config/ConfigMessage.h"
#include "support/JackServer.h"
#include "support/XServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Bytes = std::vector<int>;

namespace {

const QString MainTitle = QStringLiteral("zerlan Settings utility");
const QString BoxTitle = QStringLiteral("dodoraz - Configuration Utility");

// A settings file written on another system: CRLF line ends and a comment of the user's.
const QByteArray Prepared =
    "[MIDI I/O]\r\nMIDIOutIDX=1\r\n[Settings]\r\nScanmatrix Type=1\r\nScanrate=8192\r\n"
    "Response Curve=3\r\nMIDI Channel=9\r\nPot1 Controller=1\r\nPot2 Controller=11\r\n"
    "Pot3 Controller=64\r\n; tuned for the upper manual\r\n";

// Port 1, matrix type 1, scan rate 8192, curve 3, channel 9, then the pots 1, 11 and 64: the
// values of Prepared repeated by hand, so a change there needs the same change here.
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
    QTemporaryDir dir;
    QString exe;
    QString ini;
    QProcess app;
    QString window;

    // An empty window id stands for both failures: a program that did not start within 5 seconds
    // and a main window that was not found.
    bool startApp() {
        QProcessEnvironment env = jack->environment();
        env.insert("DISPLAY", x->display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        app.setProcessEnvironment(env);
        app.setProgram(exe);
        app.start();
        window = app.waitForStarted(5000) ? x->waitForWindow(MainTitle) : QString();
        return !window.isEmpty();
    }

    // Presses SendBtn (12, 296, 293 x 25 in the client area) with a real pointer.
    void pressSend(const QString& button, const QStringList& extra = {}) {
        // 158 = 12 + 146 and 308 = 296 + 12, about the middle of the button. The extra words go
        // between click and the button number, where xdotool expects its options. A failed
        // QCOMPARE leaves this helper but not the test that called it.
        QCOMPARE(x->xdotool(QStringList{"mousemove", "--window", window, "158", "308", "click"} +
                            extra + QStringList{button})
                     .exitCode,
                 0);
    }

    QByteArray readIni() {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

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

        // The program keeps its settings beside itself: run a copy in a folder of our own.
        exe = dir.filePath("zavezudoz");
        QVERIFY(QFile::copy(ZAVEZUDOZ_EXE, exe));
        ini = dir.filePath("zavezudoz.INI");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Prepared);
    }

    void windowCaption() {
        QVERIFY(startApp());
        QCOMPARE(x->xdotool({"getwindowname", window}).out, MainTitle);
    }

    void pressesWithEveryButtonSend() {
        std::size_t count = 0;
        for (const char* button : {"1", "3", "2"}) {
            pressSend(button);
            // The count is the total at the receiver: 1, 2 and 3 for the single presses, then 5
            // after the double click.
            const auto got = jack->waitForMessages(++count, "receiverA");
            QCOMPARE(got.size(), count);
            QCOMPARE(got.back(), expectedBytes());
        }
        // A double click sends twice.
        pressSend("1", {"--repeat", "2", "--delay", "60"});
        const auto got = jack->waitForMessages(count + 2, "receiverA");
        QCOMPARE(got.size(), count + 2);
        QCOMPARE(got.back(), expectedBytes());
    }

    // Down moves the choice from entry 1 to entry 2, which is receiverB. The expected bytes stay
    // the same although they were built with port 1, since the port is not part of the message.
    void keyboardPicksAnotherPort() {
        QCOMPARE(x->xdotool({"windowfocus", "--sync", window}).exitCode, 0);
        QCOMPARE(x->xdotool({"key", "Down"}).exitCode, 0);
        pressSend("1");
        const auto got = jack->waitForMessages(1, "receiverB");
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], expectedBytes());
    }

    void closeRequestWritesSettings() {
        QCOMPARE(x->run(XHELPER_EXE, {"close", window}).exitCode, 0);
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        // The one difference is the port picked with the keyboard; the CRLF line ends and the
        // user's comment must survive the rewrite.
        QCOMPARE(readIni(), QByteArray(Prepared).replace("MIDIOutIDX=1", "MIDIOutIDX=2"));
        QCOMPARE(app.readAllStandardOutput() + app.readAllStandardError(),
                 QByteArray()); // prints nothing
    }

    void readOnlySettingsRefuseTheClose() {
        const QByteArray before = readIni();
        QVERIFY(startApp());
        // Write permission goes once the window is up, so the refusal is met at the close and not
        // at the start.
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(x->run(XHELPER_EXE, {"close", window}).exitCode, 0);
        const QString box = x->waitForWindow(BoxTitle);
        QVERIFY(!box.isEmpty());
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(!x->waitForWindow(MainTitle, 1000).isEmpty());
        QCOMPARE(readIni(), before);

        // Dismiss the box; once the file is writable again the next close ends the program.
        QCOMPARE(x->xdotool({"windowfocus", "--sync", box}).exitCode, 0);
        QCOMPARE(x->xdotool({"key", "Return"}).exitCode, 0);
        QVERIFY(x->windowGone(BoxTitle));
        QCOMPARE(app.state(), QProcess::Running);
        QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(x->run(XHELPER_EXE, {"close", window}).exitCode, 0);
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(readIni(), before);
    }

    void cleanupTestCase() {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(3000);
        }
        // Either pointer may still be empty if initTestCase stopped early; reset then does
        // nothing.
        x.reset();
        jack.reset();
    }
};

QTEST_GUILESS_MAIN(TestWindowEndToEnd)
#include "tst_window_e2e.moc"
