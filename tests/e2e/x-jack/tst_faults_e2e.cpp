#include "config/ConfigMessage.h"
#include "support/AppUnderTest.h"
#include "support/JackServer.h"
#include "support/MessageBytes.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

// Binary bytes that hold no section or key by chance.
QByteArray garbage(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char& c : data) {
        c = static_cast<char>(random.bounded(256));
        if (c == '[' || c == '=')
            c = 'x';
    }
    return data;
}

} // namespace

// The real program against a vanishing MIDI service and unusable settings files.
class TestFaultsEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<JackServer> jack;
    std::unique_ptr<XServer> x;

    // The window's entry of `port`: its own virtual port is entry 0, then the server's MIDI inputs
    // in the server's order, which jack_lsp shows as well.
    int entryOf(const QString& port) const {
        const int i = jack->ports().filter(QRegularExpression(":input$")).indexOf(port);
        return i < 0 ? -1 : i + 1;
    }

private slots:
    void initTestCase() {
        REQUIRE_JACK_TOOLS();
        REQUIRE_X_TOOLS();
        jack = std::make_unique<JackServer>();
        QString why;
        QVERIFY2(jack->start(why), qPrintable(why));
        QVERIFY(jack->startReceiver("receiverA"));
        x = std::make_unique<XServer>();
        QVERIFY2(x->start(why), qPrintable(why));
    }

    // The server dies under the open port: the next send shows the error box, the program goes
    // on; once the server is back, the next press reopens the port by its name and sends.
    void jackKilledWhileRunning() {
        AppUnderTest app(*x, jack->environment(), jack.get());
        app.writeSettings("[MIDI I/O]\nMIDIOutIDX=1\n");
        if (!app.start()) // the diagnosis only on failure: it attaches gdb
            QFAIL(app.diagnosis().constData());
        QVERIFY(jack->waitForConnection("dodoraz:output", "receiverA:input"));
        QVERIFY(app.pressSend("1"));
        QCOMPARE(jack->waitForMessages(1, "receiverA").size(), std::size_t(1));

        jack->killServer();
        QTest::qWait(300); // JACK tells its clients at once; leave it a moment
        QVERIFY(app.pressSend("1"));
        const QString box = app.waitForBox();
        QVERIFY(!box.isEmpty());
        QVERIFY(app.dismissBox(box));
        QCOMPARE(app.process.state(), QProcess::Running);

        QString why;
        QVERIFY2(jack->restart(why), qPrintable(why));
        QVERIFY(jack->startReceiver("receiverA"));
        QVERIFY(app.pressSend("1")); // the same entry: the press reconnects and reopens it
        const auto got = jack->waitForMessages(1, "receiverA");
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], bytesOf(TDeviceSettings{}));
        QVERIFY(x->waitForWindow(AppUnderTest::BoxTitle, 300).isEmpty());
        QVERIFY(app.requestClose());
        QVERIFY(app.finishedCleanly());
    }

    // The server comes back without the chosen port: the list is built anew, the press shows the
    // box (its text, naming the port, is checked by the window's unit tests), and nothing goes
    // anywhere else; the lost choice is not stored.
    void jackBackWithOtherPorts() {
        AppUnderTest app(*x, jack->environment());
        app.writeSettings("[MIDI I/O]\nMIDIOutIDX=1\n");
        if (!app.start()) // the diagnosis only on failure: it attaches gdb
            QFAIL(app.diagnosis().constData());
        const std::size_t before = jack->received("receiverA").size();
        QVERIFY(app.pressSend("1"));
        QCOMPARE(jack->waitForMessages(before + 1, "receiverA").size(), before + 1);

        jack->killServer();
        QString why;
        QVERIFY2(jack->restart(why), qPrintable(why));
        QVERIFY(jack->startReceiver("receiverB"));
        QVERIFY(jack->startReceiver("receiverC"));
        QVERIFY(app.pressSend("1"));
        const QString box = app.waitForBox();
        QVERIFY(!box.isEmpty());
        QVERIFY(app.dismissBox(box));
        QTest::qWait(500);
        QCOMPARE(jack->received("receiverB").size(), std::size_t(0));
        QCOMPARE(jack->received("receiverC").size(), std::size_t(0));
        QVERIFY(app.requestClose());
        QVERIFY(app.finishedCleanly());
        QVERIFY(app.readSettings().contains("MIDIOutIDX=-1"));

        jack->killServer(); // back to the receiver the other tests expect
        QVERIFY2(jack->restart(why), qPrintable(why));
        QVERIFY(jack->startReceiver("receiverA"));
    }

    // A case that failed while the server was frozen leaves it running for the next.
    void cleanup() {
        if (jack)
            jack->thaw();
    }

    // A frozen server (SIGSTOP): the window still comes up, with one error box for building the
    // port list and switching to the stored port alike, and the command line gives up with status
    // 1; once the server goes on, the next press sends the stored port's configuration.
    void frozenJack() {
        AppUnderTest app(*x, jack->environment());
        app.writeSettings("[MIDI I/O]\nMIDIOutIDX=1\n");
        jack->freeze();
        QVERIFY(app.start(AppUnderTest::BoxTitle)); // building the port list
        QVERIFY(app.dismissBox(x->waitForWindow(AppUnderTest::BoxTitle)));
        if (!app.waitForMainWindow()) // the diagnosis only on failure: it attaches gdb
            QFAIL(app.diagnosis().constData());
        QVERIFY(app.waitForBox(1000).isEmpty()); // not a second box for the same cause

        QProcess cli;
        cli.setProcessEnvironment(jack->environment());
        cli.setProcessChannelMode(QProcess::ForwardedOutputChannel); // stderr read below
        cli.start(QStringLiteral(DODORAZ_EXE), {QStringLiteral("ports")});
        const bool ended = cli.waitForFinished(20000);
        if (!ended)
            cli.kill();
        jack->thaw();
        QVERIFY2(ended, "dodoraz ports waited on the frozen server");
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY(cli.readAllStandardError().contains("does not answer"));

        const std::size_t before = jack->received("receiverA").size();
        QVERIFY(app.pressSend("1"));
        const auto got = jack->waitForMessages(before + 1, "receiverA");
        QCOMPARE(got.size(), before + 1);
        QCOMPARE(got.back(), bytesOf(TDeviceSettings{}));
        QVERIFY(x->waitForWindow(AppUnderTest::BoxTitle, 300).isEmpty());
        QVERIFY(app.requestClose());
        QVERIFY(app.finishedCleanly());
        QVERIFY(app.readSettings().contains("MIDIOutIDX=1"));
    }

    // No MIDI service at all: building the port list and switching to the stored port meet the
    // same cause, shown once; the window still opens and still works (a press shows it again),
    // and the close keeps the stored port.
    void noJackAtStart() {
        QProcessEnvironment env = jack->environment();
        env.insert("JACK_DEFAULT_SERVER", "dodoraz-test-absent");
        AppUnderTest app(*x, env, jack.get());
        app.writeSettings("[MIDI I/O]\nMIDIOutIDX=2\n");
        if (!app.start(AppUnderTest::BoxTitle)) // building the port list
            QFAIL(app.diagnosis().constData());
        QVERIFY(app.dismissBox(x->waitForWindow(AppUnderTest::BoxTitle)));
        QVERIFY(app.waitForMainWindow());
        QVERIFY(app.waitForBox(1000).isEmpty()); // not a second box for the same cause
        QVERIFY(app.pressSend("1"));             // no port: the error again, and no crash
        QVERIFY(app.dismissBox(app.waitForBox()));
        QVERIFY(app.requestClose());
        QVERIFY(app.finishedCleanly());
        // The port list was never built: the stored port stays for a run with the service.
        QVERIFY(app.readSettings().startsWith("[MIDI I/O]\nMIDIOutIDX=2\n"));
    }

    // Unusable settings files: the window opens with the defaults, sends them, and the close
    // keeps every byte of the file, adding the eight keys after it.
    void unusableSettingsFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("binary garbage") << garbage(4096, 1);
        QTest::newRow("10 MB") << garbage(10 * 1024 * 1024, 2);
        QTest::newRow("1 MB line") << QByteArray(1024 * 1024, 'a') + "\n";
    }
    void unusableSettingsFiles() {
        QFETCH(QByteArray, content);
        QTRY_VERIFY(jack->ports().filter("dodoraz").isEmpty()); // the last run's ports are gone
        AppUnderTest app(*x, jack->environment(), jack.get());
        app.writeSettings(content);
        if (!app.start()) // the diagnosis only on failure: it attaches gdb
            QFAIL(app.diagnosis().constData());
        const std::size_t before = jack->received("receiverA").size();
        QVERIFY(jack->waitForPort("dodoraz:virtual output"));
        QVERIFY(jack->connect("dodoraz:virtual output", "receiverA:input"));
        QVERIFY(app.pressSend("1"));
        const auto got = jack->waitForMessages(before + 1, "receiverA");
        QCOMPARE(got.size(), before + 1);
        QCOMPARE(got.back(), bytesOf(TDeviceSettings{}));
        QVERIFY(app.requestClose());
        QVERIFY(app.finishedCleanly());
        const QByteArray after = app.readSettings();
        QVERIFY(after.startsWith(content));
        // The added lines take the line end that the file ends with.
        QByteArray added = after.mid(content.size()).replace("\r\n", "\n").replace('\r', '\n');
        while (added.startsWith('\n'))
            added.remove(0, 1);
        QCOMPARE(
            added,
            QByteArray("[MIDI I/O]\nMIDIOutIDX=0\n[Settings]\nScanmatrix Type=0\nScanrate=1\n"
                       "Response Curve=0\nMIDI Channel=0\nPot1 Controller=7\nPot2 Controller=8\n"
                       "Pot3 Controller=9\n"));
    }

    // A directory where the file should be: defaults to read, the close refused, nothing lost.
    void settingsPathIsADirectory() {
        AppUnderTest app(*x, jack->environment(), jack.get());
        QVERIFY(QDir().mkdir(app.settingsPath()));
        QFile inside(app.settingsPath() + "/keep");
        QVERIFY(inside.open(QIODevice::WriteOnly));
        inside.write("mine");
        inside.close();
        if (!app.start()) // the diagnosis only on failure: it attaches gdb
            QFAIL(app.diagnosis().constData());
        QVERIFY(app.requestClose());
        QVERIFY(app.dismissBox(app.waitForBox()));
        QCOMPARE(app.process.state(), QProcess::Running);
        app.terminate();
        QVERIFY(app.finishedCleanly());
        QVERIFY(QFileInfo(app.settingsPath()).isDir());
        QVERIFY(inside.open(QIODevice::ReadOnly));
        QCOMPARE(inside.readAll(), QByteArray("mine"));
    }

    // The chosen device goes away while the window is open (a receiver that ends): the next press
    // shows the box and sends nothing; once it is back, the next press reaches it by its name,
    // with no other step.
    void deviceGoneAndBack() {
        QVERIFY(jack->startReceiver("receiverD"));
        AppUnderTest app(*x, jack->environment(), jack.get());
        app.writeSettings(
            "[MIDI I/O]\nMIDIOutIDX=" + QByteArray::number(entryOf("receiverD:input")) + "\n");
        if (!app.start()) // the diagnosis only on failure: it attaches gdb
            QFAIL(app.diagnosis().constData());
        QVERIFY(jack->waitForConnection("dodoraz:output", "receiverD:input"));
        QVERIFY(app.pressSend("1"));
        QCOMPARE(jack->waitForMessages(1, "receiverD").size(), std::size_t(1));

        const std::size_t atA = jack->received("receiverA").size();
        QVERIFY(jack->stopReceiver("receiverD"));
        for (int attempt = 0; attempt < 2; ++attempt) { // also while it stays away
            QVERIFY(app.pressSend("1"));
            const QString box = app.waitForBox();
            QVERIFY(!box.isEmpty());
            QVERIFY(app.dismissBox(box));
        }

        QVERIFY(jack->startReceiver("receiverD"));
        QVERIFY(app.pressSend("1"));
        const auto got = jack->waitForMessages(1, "receiverD");
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], bytesOf(TDeviceSettings{}));
        QVERIFY(x->waitForWindow(AppUnderTest::BoxTitle, 300).isEmpty());
        QCOMPARE(jack->received("receiverA").size(), atA);
        QVERIFY(app.requestClose());
        QVERIFY(app.finishedCleanly());
        QVERIFY(jack->stopReceiver("receiverD"));
    }

    // A client that leaves shifts the numbers of the ports after it; an entry picked afterwards
    // still opens the port it shows, not the one that now has its number.
    void numbersShiftAfterAClientLeft() {
        for (const char* r : {"receiverE", "receiverF", "receiverG"})
            QVERIFY(jack->startReceiver(r));
        const int entryG = entryOf("receiverG:input");
        QCOMPARE(entryOf("receiverF:input"), entryG - 1);
        QVERIFY(entryOf("receiverE:input") < entryG - 1);
        AppUnderTest app(*x, jack->environment(), jack.get());
        app.writeSettings("[MIDI I/O]\nMIDIOutIDX=" + QByteArray::number(entryG) + "\n");
        if (!app.start()) // the diagnosis only on failure: it attaches gdb
            QFAIL(app.diagnosis().constData());
        QVERIFY(jack->waitForConnection("dodoraz:output", "receiverG:input"));

        QVERIFY(jack->stopReceiver("receiverE"));
        QVERIFY(app.keys({"Up"})); // the entry of receiverF, whose number now names receiverG
        QVERIFY(jack->waitForConnection("dodoraz:output", "receiverF:input"));
        QVERIFY(app.pressSend("1"));
        const auto got = jack->waitForMessages(1, "receiverF");
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], bytesOf(TDeviceSettings{}));
        QTest::qWait(300);
        QCOMPARE(jack->received("receiverG").size(), std::size_t(0));
        QVERIFY(app.requestClose());
        QVERIFY(app.finishedCleanly());
        QVERIFY(app.readSettings().contains("MIDIOutIDX=" + QByteArray::number(entryG - 1)));
        for (const char* r : {"receiverF", "receiverG"})
            QVERIFY(jack->stopReceiver(r));
    }

    void cleanupTestCase() {
        x.reset();
        jack.reset();
    }
};

QTEST_GUILESS_MAIN(TestFaultsEndToEnd)
#include "tst_faults_e2e.moc"
