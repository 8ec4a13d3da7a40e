/*
 * Runs the built command-line program as a separate process against a private JACK server and
 * compares exit codes, output text and the MIDI bytes that its receivers get. initTestCase starts
 * the server, then the receivers, and puts a copy of the program beside a settings file. The run
 * method starts that copy and collects its result, and sendArrives adds the check at the receiver.
 * QTest runs the slots in declared order, which matters for the late check that the settings file
 * is unchanged.
 */
#include "config/ConfigMessage.h"
#include "midi/MidiOutput.h"
#include "midi/PortOperations.h"
#include "midi/RtMidiSystem.h"
#include "support/JackServer.h"
#include "support/VectorPortList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Bytes = std::vector<int>;

namespace {

// exitCode is -1 when the program crashed or did not finish in time, a value that no test here
// expects.
struct Run {
    int exitCode;
    QString out;
    QString err;
};

Bytes bytesOf(const TDeviceSettings& s) {
    const ConfigMessage m = BuildConfigMessage(s);
    return Bytes(m.begin(), m.end());
}

const QByteArray Stored =
    "[MIDI I/O]\nMIDIOutIDX=1\n[Settings]\nScanmatrix Type=2\nScanrate=11103\n"
    "Response Curve=5\nMIDI Channel=3\nPot1 Controller=20\nPot2 Controller=21\n"
    "Pot3 Controller=22\n";
// The values of Stored, field for field, with the port first; a change to one needs the same
// change to the other.
const TDeviceSettings StoredValues{1, 2, 11103, 5, 3, 20, 21, 22};

} // namespace

// The command-line companion against a private JACK server with jack_midi_dump receivers.
class TestCliEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<JackServer> jack;
    QTemporaryDir dir;
    QString exe;
    QString ini;

    // An empty environment, the default, stands for the one of the private JACK server.
    Run run(const QStringList& args, QProcessEnvironment env = {}) {
        QProcess p;
        p.setProcessEnvironment(env.isEmpty() ? jack->environment() : env);
        p.start(exe, args);
        // After 30 seconds the output is dropped and the run counts as failed; the QProcess
        // destructor then kills a program that still runs.
        if (!p.waitForFinished(30000))
            return {-1, {}, {}};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Sends and checks that exactly `expected` arrives at `receiver`.
    void sendArrives(const QStringList& args, const QString& receiver, const Bytes& expected) {
        // Messages add up at a receiver over the tests, so the check is relative: with 2 there
        // before, it waits for 3 and compares the last.
        const std::size_t before = jack->received(receiver).size();
        const Run r = run(QStringList{"send"} + args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out + r.err, QString());
        const auto got = jack->waitForMessages(before + 1, receiver);
        QCOMPARE(got.size(), before + 1);
        QCOMPARE(got.back(), expected);
    }

private slots:
    void initTestCase() {
        REQUIRE_JACK_TOOLS();
        jack = std::make_unique<JackServer>();
        QString why;
        QVERIFY2(jack->start(why), qPrintable(why));
        // The order matters for the numbers: receiverA is expected as entry 1, which Stored names,
        // and receiverB as entry 2.
        QVERIFY(jack->startReceiver("receiverA"));
        QVERIFY(jack->startReceiver("receiverB"));
        // Beside a settings file, as when installed next to the window program.
        exe = dir.filePath("dodoraz");
        QVERIFY(QFile::copy(DODORAZ_EXE, exe));
        ini = dir.filePath("zavezudoz.INI");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Stored);
    }

    // The expected text is built from what ListPorts returns and not written out, so the command
    // has to agree with it on order and names.
    void portsAsTheWindowNumbersThem() {
        const Run r = run({"ports"});
        QCOMPARE(r.exitCode, 0);
        RtMidiSystem system("dodoraz-e2e", RtMidiSystem::Service::Jack);
        TMidiOutput output(system);
        VectorPortList window;
        ListPorts(output, window);
        QString expected;
        for (std::size_t i = 0; i < window.entries.size(); ++i)
            expected +=
                QString::number(i) + "\t" + QString::fromStdString(window.entries[i]) + "\n";
        QCOMPARE(r.out, expected);
        QVERIFY(r.out.startsWith("0\t"));
        QVERIFY(r.out.contains("\treceiverA:input\n"));
    }

    void showPrintsMessageAndTiming() {
        const Run r = run({"show"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(
            r.out,
            QString(
                "F0 00 21 7F 12 00 02 29 20 05 03 00 14 15 16 00 F7\n2560.00 uS / 390.63 Hz\n"));
    }

    void sendWithStoredSettings() { sendArrives({}, "receiverA", bytesOf(StoredValues)); }

    // Replaces the values of the file except the port, several with the end of their range: mode
    // 0, curve 8, pot 127 and pot 0. Channel 16 is 15 in the settings, as the option counts from
    // 1.
    void sendWithOverrides() {
        sendArrives({"--mode", "0", "--scanrate=1", "--curve", "8", "--channel", "16", "--pot1",
                     "127", "--pot2", "0", "--pot3", "64"},
                    "receiverA", bytesOf(TDeviceSettings{1, 0, 1, 8, 15, 127, 0, 64}));
    }

    void sendByIndexAndByName() {
        sendArrives({"--port", "2"}, "receiverB", bytesOf(StoredValues));
        sendArrives({"--port-name", "receiverB:input"}, "receiverB", bytesOf(StoredValues));
        // A part from the middle of the name is enough and case is ignored: CEIVERa fits
        // receiverA:input but not receiverB:input.
        sendArrives({"--port-name", "CEIVERa"}, "receiverA", bytesOf(StoredValues));
    }

    void sendWithAnotherSettingsFile() {
        const QString other = dir.filePath("other.ini");
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\nMIDI Channel=9\n");
        // QFile buffers what is written; without this close the program could find an empty file
        // while f is still open.
        f.close();
        // The file holds just the channel, 9, and the other fields take defaults: 0, 1 and 0
        // before it, 7, 8 and 9 after. Nothing comes from the settings file beside the program,
        // which would give 2, 11103 and 5.
        sendArrives({"--settings", other, "--port", "1"}, "receiverA",
                    bytesOf(TDeviceSettings{1, 0, 1, 0, 9, 7, 8, 9}));
    }

    void waitsForALatePort() {
        QProcess late;
        late.setProcessEnvironment(jack->environment());
        // Started without run(), which blocks until the program ends: here the receiver has to
        // appear while the program is waiting.
        late.start(exe, {"send", "--port-name", "latecomer", "--wait-for-port", "20"});
        QVERIFY(late.waitForStarted());
        QTest::qWait(1000);
        QCOMPARE(late.state(), QProcess::Running); // still waiting
        QVERIFY(jack->startReceiver("latecomer"));
        QVERIFY(late.waitForFinished(20000));
        QCOMPARE(late.exitCode(), 0);
        const auto got = jack->waitForMessages(1, "latecomer");
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], bytesOf(StoredValues));
    }

    void exportWritesSyx() {
        const QString syx = dir.filePath("device.syx");
        const Run r = run({"export", syx, "--channel", "2"});
        QCOMPARE(r.exitCode, 0);
        QFile f(syx);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        Bytes got;
        // char may be signed, and F0 would then read as -16 instead of 240 and not match.
        for (char c : data)
            got.push_back(static_cast<unsigned char>(c));
        QCOMPARE(got, bytesOf(TDeviceSettings{1, 2, 11103, 5, 1, 20, 21, 22})); // 17 raw bytes only
    }

    void helpForEveryCommand_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("overview") << QStringList{"--help"};
        QTest::newRow("ports") << QStringList{"ports", "--help"};
        QTest::newRow("show") << QStringList{"show", "--help"};
        QTest::newRow("send") << QStringList{"send", "--help"};
        QTest::newRow("export") << QStringList{"export", "-h"};
    }
    void helpForEveryCommand() {
        QFETCH(QStringList, args);
        const Run r = run(args);
        QCOMPARE(r.exitCode, 0);
        // The general help begins with the program's name, help for a command with its usage line,
        // where args[0] is the command. The text xample fits both Example and example.
        QVERIFY(r.out.startsWith("dodoraz - ") || r.out.startsWith("Usage: dodoraz " + args[0]));
        QVERIFY(r.out.contains("xample"));
    }

    void version() {
        const Run r = run({"--version"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.split('\n').first(), QStringLiteral("dodoraz " DODORAZ_VERSION));
        QCOMPARE(r.err, QString());
    }

    // Every failure exits non-zero with its reason on stderr; nothing is clamped.
    void errors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Exit code 2 is a wrong command line, 3 a port choice that finds none or several, 4 a
        // file that cannot be written. The ranges are tried one step outside: 3 for 0 to 2, 16384
        // for 0 to 16383, 0 for 1 to 16.
        QTest::newRow("mode range")
            << QStringList{"send", "--mode", "3"} << 2 << "--mode takes a whole number from 0 to 2";
        QTest::newRow("scanrate range") << QStringList{"show", "--scanrate", "16384"} << 2
                                        << "--scanrate takes a whole number from 0 to 16383";
        QTest::newRow("curve range")
            << QStringList{"show", "--curve=-1"} << 2 << "--curve takes a whole number from 0 to 8";
        QTest::newRow("channel range") << QStringList{"send", "--channel", "0"} << 2
                                       << "--channel takes a whole number from 1 to 16";
        QTest::newRow("pot range") << QStringList{"export", "x.syx", "--pot3", "128"} << 2
                                   << "--pot3 takes a whole number from 0 to 127";
        QTest::newRow("not a number")
            << QStringList{"show", "--pot1", "7a"} << 2 << "--pot1 takes a whole number";
        QTest::newRow("missing value")
            << QStringList{"send", "--port"} << 2 << "--port needs a value";
        QTest::newRow("unknown option")
            << QStringList{"show", "--colour"} << 2 << "unknown option --colour";
        // --version is accepted in the place of a command, not as an option after one.
        QTest::newRow("version after a command")
            << QStringList{"show", "--version"} << 2 << "unknown option --version";
        QTest::newRow("unknown command")
            << QStringList{"play"} << 2 << "there is no command \"play\"";
        QTest::newRow("export without file")
            << QStringList{"export"} << 2 << "export takes one file name";
        QTest::newRow("two port choices") << QStringList{"send", "--port", "1", "--port-name", "r"}
                                          << 2 << "give --port or --port-name, not both";
        QTest::newRow("missing settings file")
            << QStringList{"show", "--settings", "/nonexistent/zavezudoz.INI"} << 2
            << "does not exist";
        QTest::newRow("no such port name")
            << QStringList{"send", "--port-name", "nothing"} << 3
            << "no MIDI port matches \"nothing\"; the ports are:\n0\t";
        QTest::newRow("ambiguous port name") << QStringList{"send", "--port-name", "receiver"} << 3
                                             << "more than one MIDI port matches";
        QTest::newRow("no such port index")
            << QStringList{"send", "--port", "99"} << 3 << "there is no MIDI port 99";
        // Files cannot be created in /proc on Linux, not even by root, so this fails whoever runs
        // the tests.
        QTest::newRow("unwritable export")
            << QStringList{"export", "/proc/device.syx"} << 4 << "cannot write /proc/device.syx";
    }
    void errors() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.startsWith("dodoraz: ") && r.err.contains(message), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    void noMidiServiceFails() {
        QProcessEnvironment env = jack->environment();
        // Names a server that is not running, so the program finds no JACK to connect to although
        // the private one is still up.
        env.insert("JACK_DEFAULT_SERVER", "dodoraz-test-absent");
        // A bad choice of port would end with 3; status 1 shows that the missing service was the
        // cause.
        for (const QStringList& args : {QStringList{"send", "--port", "0"}, QStringList{"ports"}}) {
            const Run r = run(args, env);
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.startsWith("dodoraz: No MIDI service"), qPrintable(r.err));
        }
    }

    // Stands after the sends with overrides, the export and the errors so that it sees what they
    // left; moved up, it would check less.
    void neverWritesTheSettingsFile() {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), Stored);
    }

    void cleanupTestCase() { jack.reset(); }
};

QTEST_GUILESS_MAIN(TestCliEndToEnd)
#include "tst_cli_e2e.moc"
