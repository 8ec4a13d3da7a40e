/*
 * Runs the command-line program as a separate process against a real PipeWire graph and compares
 * the bytes its receivers record with the settings stored on disk. initTestCase starts the graph
 * and two receivers, then puts a copy of the program and a settings file in one temporary
 * directory. Most cases go through run(), which blocks until the process ends, and the sending
 * ones through sendArrives(), which also checks that the other receiver got nothing. All cases
 * share one graph, so those that stop it start it and both receivers again before they finish.
 */
#include "config/ConfigMessage.h"
#include "midi/rtmidi/RtMidiSystem.h"
#include "support/MessageBytes.h"
#include "support/PipeWire.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// exitCode is -1 when the process crashed, did not start or ran out of time, so it never passes
// for the program's own 0 or 1.
struct Run {
    int exitCode;
    QString out;
    QString err;
};

const QByteArray Stored = "[Settings]\nScanmatrix Type=1\nScanrate=300\nResponse Curve=2\n"
                          "MIDI Channel=4\nPot1 Controller=1\nPot2 Controller=2\n"
                          "Pot3 Controller=3\n";
// Must agree with Stored: from 300 on, the values follow the order of its lines (300, 2, 4, 1, 2,
// 3). A change to one needs the same change in the other.
const TDeviceSettings StoredValues{1, 1, 300, 2, 4, 1, 2, 3};

} // namespace

// The command-line companion on a PipeWire desktop: PipeWire's JACK library, jack_midi_dump
// receivers run the same way.
class TestCliPipeWireEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<PipeWire> pw;
    QTemporaryDir dir;
    QString exe;

    Run run(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(pw->environment());
        p.setProgram(exe);
        p.setArguments(args);
        // dodoraz prints little; both channels are read when it ends.
        p.start();
        // Also false at once when the program could not be started. After a kill, the second wait
        // lets the process end before QProcess is destroyed.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(2000);
            return {-1, {}, QString::fromUtf8(p.readAllStandardError())};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Counts are taken before the run because earlier cases may have left messages: with one
    // already recorded, it waits for two and compares the last. A failed check returns from this
    // helper only, so callers do nothing after it.
    void sendArrives(const QStringList& args, const QString& receiver, const QString& other) {
        const std::size_t before = pw->received(receiver).size();
        const std::size_t otherBefore = pw->received(other).size();
        const Run r = run(QStringList{"send"} + args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // A successful send prints nothing on either channel.
        QCOMPARE(r.out + r.err, QString());
        const auto got = pw->waitForMessages(before + 1, receiver);
        QCOMPARE(got.size(), before + 1);
        QCOMPARE(got.back(), bytesOf(StoredValues));
        QCOMPARE(pw->received(other).size(), otherBefore);
    }

private slots:
    void initTestCase() {
        REQUIRE_PIPEWIRE_TOOLS();
        pw = std::make_unique<PipeWire>();
        QString why;
        QVERIFY2(pw->start(why), qPrintable(why));
        QVERIFY2(pw->startReceiver("receiverA", why), qPrintable(why));
        QVERIFY2(pw->startReceiver("receiverB", why), qPrintable(why));
        exe = dir.filePath("dodoraz");
        QVERIFY(QFile::copy(DODORAZ_EXE, exe));
        QFile f(dir.filePath("zavezudoz.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file is flushed and closed when f goes out of scope, before the first case runs the
        // program.
        f.write(Stored);
    }

    // The graph's JACK ports, numbered as in the window: the virtual port, then the receivers.
    void portsListsTheGraph() {
        const Run r = run({"ports"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.err, QString());
        QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 3, qPrintable(r.out));
        // Taking the first line off leaves the receivers at indexes 0 and 1, which carry the
        // printed numbers 1 and 2.
        QCOMPARE(lines.takeFirst(), QString("0\t") + RtMidiSystem::VirtualPortDescription);
        // The graph decides the order of the others.
        const QStringList names{lines[0].section('\t', 1), lines[1].section('\t', 1)};
        // Compared as sets, so either order passes; the numbers are checked separately by
        // position.
        QCOMPARE(QSet<QString>(names.begin(), names.end()),
                 (QSet<QString>{"receiverA:input", "receiverB:input"}));
        QCOMPARE(lines[0].section('\t', 0, 0), QString("1"));
        QCOMPARE(lines[1].section('\t', 0, 0), QString("2"));
    }

    void sendByName_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QString>("other");
        QTest::newRow("exact name") << QStringList{"--port-name", "receiverA:input"} << "receiverA"
                                    << "receiverB";
        // Matches "receiverB:input" only when case is ignored, and cannot match receiverA.
        QTest::newRow("part of a name") << QStringList{"--port-name", "VERb"} << "receiverB"
                                        << "receiverA";
    }
    void sendByName() {
        QFETCH(QStringList, args);
        QFETCH(QString, receiver);
        QFETCH(QString, other);
        sendArrives(args, receiver, other);
    }

    // PipeWire gone: the command fails with the service's reason instead of reporting success.
    void graphStopped() {
        QVERIFY(pw->stopGraph());
        for (const QStringList& args :
             {QStringList{"send", "--port-name", "receiverA"}, QStringList{"ports"}}) {
            const Run r = run(args);
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.startsWith("dodoraz: No MIDI service"), qPrintable(r.err));
            QCOMPARE(r.out, QString());
        }
        QString why;
        QVERIFY2(pw->startGraph(why), qPrintable(why));
        QVERIFY2(pw->startReceiver("receiverA", why), qPrintable(why));
        QVERIFY2(pw->startReceiver("receiverB", why), qPrintable(why));
        // Shows that sending works again once the graph is back.
        sendArrives({"--port-name", "receiverA:input"}, "receiverA", "receiverB");
    }

    // A boot script that runs before the user's PipeWire: --wait-for-port waits for the service
    // too, and the bytes go out once the device's port is there.
    void waitsForPipeWireToStart() {
        QVERIFY(pw->stopGraph());
        QProcess late;
        late.setProcessEnvironment(pw->environment());
        late.setStandardOutputFile(dir.filePath("late.out"));
        late.setStandardErrorFile(dir.filePath("late.err"));
        // Started directly because run() would block until the end, while the graph has to be
        // started during the wait.
        late.start(exe, {"send", "--port-name", "receiverA", "--wait-for-port", "30"});
        QVERIFY(late.waitForStarted());
        // Gives a program that does not wait the time to exit, and runs the event loop so that
        // state() is current.
        QTest::qWait(1000);
        QCOMPARE(late.state(), QProcess::Running); // still waiting
        QString why;
        QVERIFY2(pw->startGraph(why), qPrintable(why));
        QVERIFY2(pw->startReceiver("receiverA", why), qPrintable(why));
        QVERIFY2(pw->startReceiver("receiverB", why), qPrintable(why));
        QVERIFY(late.waitForFinished(30000));
        QFile err(dir.filePath("late.err"));
        QVERIFY(err.open(QIODevice::ReadOnly));
        QVERIFY2(late.exitCode() == 0, err.readAll().constData());
        // Counts from zero, not from an earlier total, as this receiver was started anew after the
        // stop.
        const auto got = pw->waitForMessages(1, "receiverA");
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], bytesOf(StoredValues));
    }

    void cleanupTestCase() { pw.reset(); }
};

QTEST_GUILESS_MAIN(TestCliPipeWireEndToEnd)
#include "tst_cli_pipewire_e2e.moc"
