#include "support/PipeWire.h"
#include "support/PortSwitchRun.h"

#include <QTest>
#include <memory>

// The ports of a PipeWire graph through RtMidi and PipeWire's JACK library, beside a private graph.
class TestMidiPipeWire : public QObject {
    Q_OBJECT

    std::unique_ptr<PipeWire> pw;

private slots:
    void initTestCase() {
        REQUIRE_PIPEWIRE_TOOLS();
        pw = std::make_unique<PipeWire>();
        QString why;
        QVERIFY2(pw->start(why), qPrintable(why));
        QVERIFY2(pw->startReceiver("receiver", why), qPrintable(why));
    }

    // Switches as fast as arrow keys held down in the port list make them, between the window's
    // own port and the receiver's, with sends between. Where a port's close does not wait for the
    // next cycle, PipeWire's library drops the client (now and then it crashes): each switch and
    // send must succeed, nothing be printed, and every message arrive whole, in order.
    void fastSwitchesKeepSending() {
        const PortSwitchRun run(PORT_SWITCHES_EXE, pw->environment(), 400, "receiver:input");
        QVERIFY2(run.exitCode == 0,
                 qPrintable(QString::number(run.exitCode) + ": " + run.err + pw->logs()));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.sent.size(), std::size_t(40));
        const auto got = pw->waitForMessages(run.sent.size(), "receiver");
        QCOMPARE(got, run.sent);
    }

    void cleanupTestCase() { pw.reset(); }
};

QTEST_GUILESS_MAIN(TestMidiPipeWire)
#include "tst_midi_pipewire.moc"
