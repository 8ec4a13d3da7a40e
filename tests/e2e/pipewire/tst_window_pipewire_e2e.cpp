#include "config/ConfigMessage.h"
#include "support/AppUnderTest.h"
#include "support/PipeWire.h"

#include <QRegularExpression>
#include <QTest>
#include <memory>

using Bytes = std::vector<int>;

namespace {

Bytes defaultBytes() {
    const ConfigMessage m = BuildConfigMessage(TDeviceSettings{});
    return Bytes(m.begin(), m.end());
}

} // namespace

// The window program on a PipeWire desktop: PipeWire's JACK library, real input events in Xvfb,
// jack_midi_dump receivers in the same graph, and PipeWire stopped and started under it.
class TestWindowPipeWireEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<PipeWire> pw;
    std::unique_ptr<XServer> x;

    // The window's entry of `port`: its own virtual port is entry 0, then the graph's MIDI inputs
    // in the graph's order, which jack_lsp shows as well.
    int entryOf(const QString& port) const {
        const int i = pw->ports().filter(QRegularExpression(":input$")).indexOf(port);
        return i < 0 ? -1 : i + 1;
    }

    // Why the program is not where it should be: its own state, every window on the X server and
    // the graph's logs.
    QByteArray diagnosis(AppUnderTest& app) const {
        QByteArray text = app.diagnosis() + "\nwindows:";
        const XServer::Result all = x->xdotool({"search", "--name", "."});
        for (const QString& id : all.out.split('\n', Qt::SkipEmptyParts))
            text += " \"" + x->xdotool({"getwindowname", id}).out.toUtf8() + "\"";
        return text + "\nports: " + pw->ports().join(", ").toUtf8() + pw->logs().toUtf8();
    }

    void startReceivers(const QStringList& names) {
        QString why;
        for (const QString& name : names)
            QVERIFY2(pw->startReceiver(name, why), qPrintable(why));
    }

private slots:
    void initTestCase() {
        REQUIRE_PIPEWIRE_TOOLS();
        REQUIRE_X_TOOLS();
        pw = std::make_unique<PipeWire>();
        QString why;
        QVERIFY2(pw->start(why), qPrintable(why));
        startReceivers({"receiverA", "receiverB"});
        x = std::make_unique<XServer>();
        QVERIFY2(x->start(why), qPrintable(why));
    }

    // A case that failed with the graph stopped leaves it running again for the next one.
    void init() {
        QString why;
        if (!pw->running()) {
            QVERIFY2(pw->startGraph(why), qPrintable(why));
            startReceivers({"receiverA", "receiverB"});
        }
    }

    void sendsToTheStoredPort() {
        AppUnderTest app(*x, pw->environment());
        const int entry = entryOf("receiverA:input");
        QVERIFY(entry > 0);
        app.writeSettings("[MIDI I/O]\nMIDIOutIDX=" + QByteArray::number(entry) + "\n");
        QVERIFY2(app.start(), diagnosis(app).constData());
        const std::size_t before = pw->received("receiverA").size();
        QVERIFY(app.pressSend("1"));
        const auto got = pw->waitForMessages(before + 1, "receiverA");
        QCOMPARE(got.size(), before + 1);
        QCOMPARE(got.back(), defaultBytes());
        QCOMPARE(pw->received("receiverB").size(), std::size_t(0));
        QVERIFY(app.requestClose());
        QVERIFY(app.finishedCleanly());
    }

    // The window's own port, linked to the device by PipeWire's tool.
    void virtualPortLinkedWithPwLink() {
        AppUnderTest app(*x, pw->environment());
        app.writeSettings("[MIDI I/O]\nMIDIOutIDX=0\n");
        QVERIFY2(app.start(), diagnosis(app).constData());
        QVERIFY2(pw->waitForPort("dodoraz:virtual output"), qPrintable(pw->ports().join(' ')));
        QString why;
        QVERIFY2(pw->link("dodoraz:virtual output", "receiverB:input", why), qPrintable(why));
        QVERIFY2(pw->links().contains("dodoraz:virtual output\n  |-> receiverB:input"),
                 qPrintable(pw->links()));
        const std::size_t before = pw->received("receiverB").size();
        QVERIFY(app.pressSend("1"));
        const auto got = pw->waitForMessages(before + 1, "receiverB");
        QCOMPARE(got.size(), before + 1);
        QCOMPARE(got.back(), defaultBytes());
        QVERIFY(app.requestClose());
        QVERIFY(app.finishedCleanly());
        QTRY_VERIFY(pw->ports().filter("dodoraz").isEmpty()); // the port went with the program
    }

    // PipeWire stops under the open window: the next send shows the error box. Once it is back,
    // one send reaches the chosen device by its name, even where the graph now lists the
    // receivers in another order and the stored number belongs to another one.
    void stoppedAndStartedAgain_data() {
        QTest::addColumn<QStringList>("order");
        QTest::newRow("same order") << QStringList{"receiverA", "receiverB"};
        QTest::newRow("another order") << QStringList{"receiverB", "receiverA"};
    }
    void stoppedAndStartedAgain() {
        QFETCH(QStringList, order);
        AppUnderTest app(*x, pw->environment());
        const int entry = entryOf("receiverA:input");
        QVERIFY(entry > 0);
        app.writeSettings("[MIDI I/O]\nMIDIOutIDX=" + QByteArray::number(entry) + "\n");
        QVERIFY2(app.start(), diagnosis(app).constData());
        const std::size_t before = pw->received("receiverA").size();
        QVERIFY(app.pressSend("1"));
        QCOMPARE(pw->waitForMessages(before + 1, "receiverA").size(), before + 1);

        QVERIFY2(pw->stopGraph(), qPrintable(pw->logs()));
        QTest::qWait(500); // as a user would: not within the same moment
        QVERIFY(app.pressSend("1"));
        const QString box = app.waitForBox();
        QVERIFY2(!box.isEmpty(), "no error box after a send with PipeWire stopped");
        QVERIFY(app.dismissBox(box));
        QCOMPARE(app.process.state(), QProcess::Running);

        QString why;
        QVERIFY2(pw->startGraph(why), qPrintable(why));
        startReceivers(order);
        QVERIFY(app.pressSend("1"));
        const auto got = pw->waitForMessages(1, "receiverA");
        QVERIFY2(got.size() == 1, qPrintable(pw->logs()));
        QCOMPARE(got[0], defaultBytes());
        QVERIFY(x->waitForWindow(AppUnderTest::BoxTitle, 500).isEmpty());
        QCOMPARE(pw->received("receiverB").size(), std::size_t(0));
        QVERIFY(app.requestClose());
        QVERIFY(app.finishedCleanly());
    }

    void cleanupTestCase() {
        x.reset();
        pw.reset();
    }
};

QTEST_GUILESS_MAIN(TestWindowPipeWireEndToEnd)
#include "tst_window_pipewire_e2e.moc"
