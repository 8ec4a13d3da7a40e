#include "config/ConfigMessage.h"
#include "support/Backtrace.h"
#include "support/JackServer.h"
#include "support/XServer.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace {

const QString MainTitle = QStringLiteral("zerlan Settings utility");
const QString SettingsPath = QStringLiteral(BUILD_DIR "/src/window/qt/zavezudoz.INI");

// Entry 0 (the window's virtual output) and values other than the defaults.
const QByteArray Prepared = "[MIDI I/O]\nMIDIOutIDX=0\n[Settings]\nScanmatrix Type=1\n"
                            "Scanrate=11103\nResponse Curve=2\nMIDI Channel=3\n"
                            "Pot1 Controller=7\nPot2 Controller=10\nPot3 Controller=11\n";

// The message those values make, as jack_midi_dump prints bytes.
QString expectedHex() {
    const ConfigMessage m = BuildConfigMessage(TDeviceSettings{0, 1, 11103, 2, 3, 7, 10, 11});
    QStringList bytes;
    for (std::uint8_t b : m)
        bytes << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    return bytes.join(QLatin1Char(' '));
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// jack_midi_dump's lines ("   FRAME: b0 b1 ..."): the bytes of each.
QStringList monitorLines(const QByteArray& out) {
    QStringList found;
    const QRegularExpression line(QStringLiteral("^\\s*\\d+: ((?:[0-9a-f]{2} ?)+)$"));
    for (const QByteArray& text : out.split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromLocal8Bit(text));
        if (m.hasMatch())
            found << m.captured(1).trimmed();
    }
    return found;
}

// A process as /proc shows it: its start time tells it from a later process with its number.
struct ProcessId {
    QString comm;
    QByteArray start;
};

// Field `index` (1-based, as in proc(5)) of /proc/PID/stat; empty when there is no such process.
QByteArray statField(qint64 pid, int index) {
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')'); // the name may hold spaces and parentheses
    if (close < 0)
        return {};
    const QList<QByteArray> rest = stat.mid(close + 2).split(' '); // from field 3 on
    return index - 3 < rest.size() ? rest[index - 3] : QByteArray();
}

// Every process below `root` (children, their children, ...).
std::map<qint64, ProcessId> descendants(qint64 root) {
    std::map<qint64, qint64> parent;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok)
            parent[pid] = statField(pid, 4).toLongLong();
    }
    std::map<qint64, ProcessId> found;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [pid, ppid] : parent)
            if ((ppid == root || found.count(ppid)) && !found.count(pid)) {
                found[pid] = {QString::fromLocal8Bit(
                                  readAll(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed()),
                              statField(pid, 22)};
                grew = true;
            }
    }
    return found;
}

bool stillThere(qint64 pid, const ProcessId& p) {
    const QByteArray start = statField(pid, 22);
    return !start.isEmpty() && start == p.start;
}

} // namespace

// scripts/run.sh as a user starts it: the window of the build/ folder beside the sources, in a
// real X server. Where no MIDI service runs, the script's demo service prints what the window
// sends; where one runs, the script starts nothing of its own.
class TestRunScript : public QObject {
    Q_OBJECT

    std::unique_ptr<XServer> x;
    std::optional<QByteArray> userSettings; // the build folder's settings, put back at the end
    QTemporaryDir logs;
    QString outPath, errPath;
    int runs = 0;

    // Runs a JACK tool against `server`, at most 10 s; its stdout.
    QByteArray jackTool(const QString& server, const QString& tool, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), server);
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        const QString out = logs.filePath(QStringLiteral("tool.out"));
        p.setStandardOutputFile(out);
        p.start(tool, args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(3000);
        }
        return readAll(out);
    }

    // Starts run.sh in a session of its own (a Ctrl+C reaches its whole process group), with
    // what a desktop session gives it; its output goes to files.
    void startScript(QProcess& script, const QProcessEnvironment& env) {
        ++runs;
        outPath = logs.filePath(QStringLiteral("run-%1.out").arg(runs));
        errPath = logs.filePath(QStringLiteral("run-%1.err").arg(runs));
        script.setProcessEnvironment(env);
        script.setStandardInputFile(QProcess::nullDevice());
        script.setStandardOutputFile(outPath);
        script.setStandardErrorFile(errPath);
        script.start(QStringLiteral("setsid"),
                     {QStringLiteral("bash"), QStringLiteral(SOURCE_DIR "/scripts/run.sh")});
    }

    QProcessEnvironment desktop() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("JACK_PROMISCUOUS_SERVER"));
        return env;
    }

    // For a failed test, whole on stderr: the script's output and where each process it started
    // stands (gdb attaches to each, so only then).
    void diagnosis(QProcess& script, const std::map<qint64, ProcessId>& started) {
        QByteArray text = "==== run.sh state " + QByteArray::number(script.state()) + ", exit " +
                          QByteArray::number(script.exitCode()) + "\n==== stdout:\n" +
                          readAll(outPath) + "\n==== stderr:\n" + readAll(errPath) + "\n";
        for (const auto& [pid, p] : started)
            if (stillThere(pid, p))
                text += Backtrace(pid, p.comm);
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
    }

    // Ends what the script left running, so that one failure does not hold the next test.
    static void stopLeftovers(QProcess& script, const std::map<qint64, ProcessId>& started) {
        for (const auto& [pid, p] : started)
            if (stillThere(pid, p))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        if (script.state() != QProcess::NotRunning) {
            script.kill();
            script.waitForFinished(5000);
        }
    }

    bool press(const QString& window) const {
        return x->xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                           QStringLiteral("158"), QStringLiteral("308"), QStringLiteral("click"),
                           QStringLiteral("1")})
                   .exitCode == 0;
    }

    static bool waitFor(const std::function<bool()>& condition, int ms) {
        const QDeadlineTimer deadline(ms);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // A failure leaves nothing running (its message tells where each process stood).
    struct LeftoverGuard {
        TestRunScript* self;
        QProcess& script;
        std::map<qint64, ProcessId>& started;
        ~LeftoverGuard() {
            if (QTest::currentTestFailed())
                self->diagnosis(script, started);
            stopLeftovers(script, started);
        }
    };

private slots:
    void initTestCase() {
        REQUIRE_JACK_TOOLS();
        REQUIRE_X_TOOLS();
        QVERIFY(logs.isValid());
        x = std::make_unique<XServer>();
        QString why;
        QVERIFY2(x->start(why), qPrintable(why));
        if (QFileInfo::exists(SettingsPath))
            userSettings = readAll(SettingsPath);
    }

    void cleanupTestCase() {
        QFile::remove(SettingsPath);
        if (userSettings) {
            QFile f(SettingsPath);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(*userSettings) == userSettings->size());
        }
    }

    // No MIDI service: the demo service prints the window's message, and everything the script
    // started is gone after the window closes, a Ctrl+C in the terminal, or a SIGTERM.
    void demoServiceWithoutMidiService_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<int>("status");
        QTest::newRow("window closed") << "close" << 0;
        QTest::newRow("Ctrl+C") << "ctrl-c" << 130;
        QTest::newRow("SIGTERM to run.sh") << "sigterm" << 143;
    }
    void demoServiceWithoutMidiService() {
        QFETCH(QString, ending);
        QFETCH(int, status);
        QFile seq(QStringLiteral("/dev/snd/seq"));
        if (seq.open(QIODevice::WriteOnly))
            QSKIP("this machine has an ALSA sequencer: run.sh uses it and starts no demo");
        {
            QFile f(SettingsPath);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    f.write(Prepared) == Prepared.size());
        }
        const QDateTime written = QFileInfo(SettingsPath).lastModified();

        // A JACK server name that no server holds: what a user without JACK has.
        QProcessEnvironment env = desktop();
        const QString absent =
            QStringLiteral("dodoraz-absent-%1").arg(QCoreApplication::applicationPid());
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), absent);
        QVERIFY(jackTool(absent, QStringLiteral("jack_wait"), {QStringLiteral("-c")}).trimmed() ==
                "not running");

        QProcess script;
        startScript(script, env);
        QVERIFY(script.waitForStarted(5000));
        std::map<qint64, ProcessId> started;
        const LeftoverGuard guard{this, script, started};

        // The notice names the demo server; the build is done, so the script only checks it.
        const QRegularExpression notice(
            QStringLiteral("^run\\.sh: no MIDI service found; using a demo JACK server "
                           "\"(dodoraz-demo-\\d+)\" .*\n$"));
        QRegularExpressionMatch named;
        QVERIFY2(waitFor(
                     [&] {
                         named = notice.match(QString::fromLocal8Bit(readAll(errPath)));
                         return named.hasMatch() || script.state() == QProcess::NotRunning;
                     },
                     180000),
                 "no notice of the demo service within 180 s");
        QVERIFY2(named.hasMatch(), "run.sh printed no notice of the demo service");
        const QString server = named.captured(1);

        const QString window = x->waitForWindow(MainTitle, 60000);
        QVERIFY2(!window.isEmpty(), "no window");
        // The window's virtual output reaches the monitor (the graph in effect, as jack_lsp -c
        // shows it), and the script's processes are the server, the monitor and the window.
        QVERIFY2(waitFor(
                     [&] {
                         return jackTool(server, QStringLiteral("jack_lsp"), {QStringLiteral("-c")})
                             .contains("dodoraz:virtual output\n   monitor:input\n");
                     },
                     20000),
                 "the virtual output is not connected to the monitor");
        started = descendants(script.processId());
        QStringList names;
        for (const auto& [pid, p] : started)
            names << p.comm;
        for (const char* name : {"jackd", "jack_midi_dump", "zavezudoz"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), qPrintable(names.join(' ')));

        QVERIFY(press(window));
        QStringList messages;
        QVERIFY2(waitFor(
                     [&] {
                         messages = monitorLines(readAll(outPath));
                         return !messages.isEmpty();
                     },
                     20000),
                 "the monitor printed no message within 20 s");
        QCOMPARE(messages, QStringList{expectedHex()});

        if (ending == QLatin1String("close"))
            QCOMPARE(
                x->run(QStringLiteral(XHELPER_EXE), {QStringLiteral("close"), window}).exitCode, 0);
        else if (ending == QLatin1String("ctrl-c")) // the terminal's process group
            QCOMPARE(::kill(-static_cast<pid_t>(script.processId()), SIGINT), 0);
        else
            QCOMPARE(::kill(static_cast<pid_t>(script.processId()), SIGTERM), 0);
        QVERIFY2(script.waitForFinished(60000), "run.sh did not end within 60 s");
        QCOMPARE(script.exitStatus(), QProcess::NormalExit);
        QCOMPARE(script.exitCode(), status);

        for (const auto& [pid, p] : started)
            QVERIFY2(!stillThere(pid, p),
                     qPrintable(QStringLiteral("%1 (pid %2) still runs").arg(p.comm).arg(pid)));
        QCOMPARE(jackTool(server, QStringLiteral("jack_wait"), {QStringLiteral("-c")}).trimmed(),
                 QByteArray("not running"));
        // Nothing but the notice on stderr: the window printed nothing, the stopping neither.
        QCOMPARE(QString::fromLocal8Bit(readAll(errPath)), named.captured(0));
        // One press, one message: nothing more reached the monitor before it stopped.
        QCOMPARE(monitorLines(readAll(outPath)).size(), 1);
        // The window's close writes its settings into the build folder's file.
        if (ending == QLatin1String("close"))
            QVERIFY(QFileInfo(SettingsPath).lastModified() > written);
    }

    // A running JACK server: the script starts nothing and says nothing; the window is the
    // script's own process (exec), and sends through that server.
    void noDemoWithJackServer() {
        JackServer jack;
        QString why;
        QVERIFY2(jack.start(why), qPrintable(why));
        QVERIFY(jack.startReceiver(QStringLiteral("zerlan")));
        {
            QFile f(SettingsPath);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    f.write(Prepared) == Prepared.size());
        }
        QProcessEnvironment env = desktop();
        env.insert(jack.environment());
        env.insert(QStringLiteral("DISPLAY"), x->display());

        QProcess script;
        startScript(script, env);
        QVERIFY(script.waitForStarted(5000));
        std::map<qint64, ProcessId> started;
        const LeftoverGuard guard{this, script, started};

        const QString window = x->waitForWindow(MainTitle, 180000);
        QVERIFY2(!window.isEmpty(), "no window");
        QCOMPARE(
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(script.processId())).canonicalFilePath(),
            QFileInfo(QStringLiteral(ZAVEZUDOZ_EXE)).canonicalFilePath());
        started = descendants(script.processId());
        QStringList names;
        for (const auto& [pid, p] : started)
            names << p.comm;
        QVERIFY2(started.empty(), qPrintable(names.join(' ')));

        QVERIFY(jack.waitForPort(QStringLiteral("dodoraz:virtual output")));
        QVERIFY(
            jack.connect(QStringLiteral("dodoraz:virtual output"), QStringLiteral("zerlan:input")));
        QVERIFY(press(window));
        const auto got = jack.waitForMessages(1, QStringLiteral("zerlan"));
        QCOMPARE(got.size(), std::size_t{1});
        const ConfigMessage m = BuildConfigMessage(TDeviceSettings{0, 1, 11103, 2, 3, 7, 10, 11});
        QCOMPARE(got[0], std::vector<int>(m.begin(), m.end()));

        QCOMPARE(x->run(QStringLiteral(XHELPER_EXE), {QStringLiteral("close"), window}).exitCode,
                 0);
        QVERIFY2(script.waitForFinished(30000), "run.sh did not end within 30 s");
        QCOMPARE(script.exitStatus(), QProcess::NormalExit);
        QCOMPARE(script.exitCode(), 0);
        QCOMPARE(readAll(errPath), QByteArray());
        QCOMPARE(monitorLines(readAll(outPath)), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_run_script_e2e.moc"
