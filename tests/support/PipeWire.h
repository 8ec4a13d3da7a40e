#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <map>
#include <memory>
#include <vector>

// A private PipeWire graph as a desktop session has one: a session D-Bus, pipewire and
// wireplumber under a runtime folder of their own, with no audio hardware (the default
// configuration drives the graph with its dummy driver). JACK programs reach it through
// PipeWire's JACK library (what `pw-jack` puts first on the library path); jack_midi_dump runs the
// same way as the receiving device. Every child writes its output to a file in the runtime folder;
// every wait has a limit and says what it waited for. The destructor stops everything, each
// program after the ones that use it.
class PipeWire {
public:
    PipeWire() = default;
    ~PipeWire() { stop(); }
    PipeWire(const PipeWire&) = delete;
    PipeWire& operator=(const PipeWire&) = delete;

    static QStringList missingTools() {
        QStringList missing;
        for (const char* tool : {"dbus-daemon", "pipewire", "wireplumber", "pw-jack", "pw-cli",
                                 "pw-link", "jack_midi_dump", "jack_lsp"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                missing << QString::fromLatin1(tool);
        return missing;
    }

    // Environment for JACK programs that are to use this graph. JACK_DEFAULT_SERVER names no
    // server: a program that got the JACK server's own library by mistake fails instead of
    // finding another test's server.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("PIPEWIRE_RUNTIME_DIR"), runtime_.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress());
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QStringLiteral("dodoraz-no-jackd"));
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        env.remove(QStringLiteral("PIPEWIRE_REMOTE"));
        const QString old = env.value(QStringLiteral("LD_LIBRARY_PATH"));
        env.insert(QStringLiteral("LD_LIBRARY_PATH"),
                   old.isEmpty() ? jackLibraryPath_ : jackLibraryPath_ + QLatin1Char(':') + old);
        return env;
    }

    // The session bus, then the graph. False with the reason and the children's output.
    bool start(QString& why) {
        if (!runtime_.isValid()) {
            why = QStringLiteral("no runtime folder: ") + runtime_.errorString();
            return false;
        }
        if (!findJackLibrary(why))
            return false;
        if (!startChild(bus_, QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--nopidfile"),
                         QStringLiteral("--address=") + busAddress()},
                        why))
            return false;
        if (!waitUntil([&] { return QFile::exists(runtime_.filePath(QStringLiteral("bus"))); },
                       5000, bus_)) {
            why = QStringLiteral("the session bus did not open its socket within 5 s") + logs();
            return false;
        }
        return startGraph(why);
    }

    // pipewire and wireplumber, as a user's session starts them; the session bus stays.
    bool startGraph(QString& why) {
        if (!startChild(pipewire_, QStringLiteral("pipewire"), {}, why))
            return false;
        if (!waitUntil(
                [&] {
                    return tool(QStringLiteral("pw-cli"),
                                {QStringLiteral("info"), QStringLiteral("0")})
                               .exitCode == 0;
                },
                10000, pipewire_)) {
            why = QStringLiteral("pipewire did not answer `pw-cli info 0` within 10 s") + logs();
            return false;
        }
        if (!startChild(wireplumber_, QStringLiteral("wireplumber"), {}, why))
            return false;
        if (!waitUntil(
                [&] {
                    return tool(QStringLiteral("pw-cli"),
                                {QStringLiteral("ls"), QStringLiteral("Client")})
                        .out.contains("application.name = \"WirePlumber\"");
                },
                10000, wireplumber_)) {
            why = QStringLiteral("wireplumber did not join the graph within 10 s") + logs();
            return false;
        }
        const Result lsp = tool(QStringLiteral("jack_lsp"), {});
        if (lsp.exitCode != 0) {
            why = QStringLiteral("jack_lsp through PipeWire's JACK library failed: ") +
                  QString::fromLocal8Bit(lsp.out) + logs();
            return false;
        }
        return true;
    }

    // Stops the graph as a user's `systemctl --user stop` would: the session manager, then the
    // server. Receivers lose their graph with it; they are ended after it.
    bool stopGraph() {
        const bool clean = end(wireplumber_) & end(pipewire_);
        for (auto& [name, r] : receivers_)
            end(r->process);
        return clean;
    }

    // Everything, each program after the ones that use it.
    void stop() {
        for (auto& [name, r] : receivers_)
            end(r->process);
        end(wireplumber_);
        end(pipewire_);
        end(bus_);
    }

    bool running() const { return pipewire_.state() == QProcess::Running; }

    // Starts jack_midi_dump as client `client` through PipeWire's JACK library; its port is
    // client + ":input". A receiver of the same name from before is replaced.
    bool startReceiver(const QString& client, QString& why) {
        auto receiver = std::make_unique<Receiver>();
        receiver->output = runtime_.filePath(
            QStringLiteral("receiver-%1-%2.txt").arg(client).arg(++receiverRuns_));
        receiver->process.setProcessEnvironment(environment());
        receiver->process.setStandardOutputFile(receiver->output);
        receiver->process.setStandardErrorFile(receiver->output, QIODevice::Append);
        receiver->process.start(QStringLiteral("jack_midi_dump"), {client});
        const bool started = receiver->process.waitForStarted(5000);
        if (auto old = receivers_.find(client); old != receivers_.end())
            end(old->second->process);
        receivers_[client] = std::move(receiver);
        if (!started || !waitForPort(client + QStringLiteral(":input"))) {
            why = QStringLiteral("jack_midi_dump %1 did not show its port within 10 s: %2")
                      .arg(client, QString::fromLocal8Bit(readFile(receivers_[client]->output)));
            return false;
        }
        return true;
    }

    // The JACK ports of the graph as `jack_lsp` names them.
    QStringList ports() const {
        return QString::fromLocal8Bit(tool(QStringLiteral("jack_lsp"), {}).out)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool waitForPort(const QString& port, int ms = 10000) const {
        const QDeadlineTimer deadline(ms);
        do {
            if (ports().contains(port))
                return true;
            QThread::msleep(50);
        } while (!deadline.hasExpired());
        return false;
    }

    // Links two ports with PipeWire's own tool, as a user of a PipeWire desktop would.
    bool link(const QString& from, const QString& to, QString& why) const {
        const Result r = tool(QStringLiteral("pw-link"), {from, to});
        if (r.exitCode == 0)
            return true;
        why =
            QStringLiteral("pw-link %1 %2 failed: %3").arg(from, to, QString::fromLocal8Bit(r.out));
        return false;
    }

    // The links PipeWire has, as `pw-link -l` shows them.
    QString links() const {
        return QString::fromLocal8Bit(tool(QStringLiteral("pw-link"), {QStringLiteral("-l")}).out);
    }

    // Every message the receiver has printed so far, as bytes (lines "time: b0 b1 ...").
    std::vector<std::vector<int>> received(const QString& client) const {
        std::vector<std::vector<int>> messages;
        const auto r = receivers_.find(client);
        if (r == receivers_.end())
            return messages;
        for (const QByteArray& line : readFile(r->second->output).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            std::vector<int> bytes;
            for (const QByteArray& word : line.mid(colon + 1).simplified().split(' ')) {
                bool ok = false;
                const int value = word.toInt(&ok, 16);
                if (!ok || word.size() != 2)
                    break; // jack_midi_dump may add a description after the bytes
                bytes.push_back(value);
            }
            if (!bytes.empty())
                messages.push_back(bytes);
        }
        return messages;
    }

    // Waits until the receiver has printed at least n messages.
    std::vector<std::vector<int>> waitForMessages(std::size_t n, const QString& client,
                                                  int ms = 5000) const {
        const QDeadlineTimer deadline(ms);
        std::vector<std::vector<int>> got = received(client);
        while (got.size() < n && !deadline.hasExpired()) {
            QThread::msleep(20);
            got = received(client);
        }
        return got;
    }

    // The last lines of every child's output, for a failure's message.
    QString logs() const {
        QString text;
        for (const QString& name :
             QDir(runtime_.path())
                 .entryList({QStringLiteral("*.log"), QStringLiteral("receiver-*.txt")},
                            QDir::Files, QDir::Name))
            text += QStringLiteral("\n--- %1:\n").arg(name) +
                    QString::fromLocal8Bit(readFile(runtime_.filePath(name)).right(2000));
        return text;
    }

    struct Result {
        int exitCode;   // -1: did not finish in time or crashed
        QByteArray out; // standard output and error
    };

    // Runs a PipeWire or JACK tool against this graph, for at most ms.
    Result tool(const QString& program, const QStringList& args, int ms = 5000) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished(2000);
            return {-1, p.readAll()};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAll()};
    }

private:
    struct Receiver {
        QProcess process;
        QString output;
    };

    QString busAddress() const {
        return QStringLiteral("unix:path=") + runtime_.filePath(QStringLiteral("bus"));
    }

    // Where PipeWire's JACK library is, exactly as `pw-jack` puts it on the library path (it may
    // hold ${LIB}, which the dynamic loader expands).
    bool findJackLibrary(QString& why) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("pw-jack"),
                {QStringLiteral("printenv"), QStringLiteral("LD_LIBRARY_PATH")});
        if (!p.waitForFinished(5000) || p.exitCode() != 0) {
            p.kill();
            p.waitForFinished(2000);
            why = QStringLiteral("pw-jack did not tell its library path: ") +
                  QString::fromLocal8Bit(p.readAll());
            return false;
        }
        jackLibraryPath_ = QString::fromLocal8Bit(p.readAll()).trimmed();
        return !jackLibraryPath_.isEmpty();
    }

    // Starts a server program with its output into <runtime>/<program>.log (appended across
    // restarts) and with its configuration and state kept in the runtime folder.
    bool startChild(QProcess& child, const QString& program, const QStringList& args,
                    QString& why) {
        const QString log = runtime_.filePath(program + QStringLiteral(".log"));
        child.setStandardOutputFile(log, QIODevice::Append);
        child.setStandardErrorFile(log, QIODevice::Append);
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        env.insert(QStringLiteral("HOME"), runtime_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), runtime_.filePath(QStringLiteral("state")));
        child.setProcessEnvironment(env);
        child.start(program, args);
        if (!child.waitForStarted(5000)) {
            why = program + QStringLiteral(" did not start: ") + child.errorString();
            return false;
        }
        return true;
    }

    // Polls `ready` until it holds, the time is up, or `child` has ended.
    template <typename Ready> static bool waitUntil(Ready ready, int ms, QProcess& child) {
        const QDeadlineTimer deadline(ms);
        do {
            if (ready())
                return true;
            if (child.waitForFinished(50))
                return false; // it ended: its log says why
        } while (!deadline.hasExpired());
        return ready();
    }

    // Interrupts a program and waits for it; killed when it does not end within 5 s.
    static bool end(QProcess& p) {
        if (p.state() == QProcess::NotRunning)
            return true;
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        if (p.waitForFinished(5000))
            return p.exitStatus() == QProcess::NormalExit;
        p.kill();
        p.waitForFinished(2000);
        return false;
    }

    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir runtime_{QDir::temp().filePath(QStringLiteral("dodoraz-pw-XXXXXX"))};
    QString jackLibraryPath_;
    QProcess bus_;
    QProcess pipewire_;
    QProcess wireplumber_;
    std::map<QString, std::unique_ptr<Receiver>> receivers_;
    int receiverRuns_ = 0;
};

// In CI a missing PipeWire is a failure, elsewhere a reason to skip.
#define REQUIRE_PIPEWIRE_TOOLS()                                                                   \
    do {                                                                                           \
        if (const QStringList missing = PipeWire::missingTools(); !missing.isEmpty()) {            \
            const QByteArray text =                                                                \
                "PipeWire tools are missing: " + missing.join(QStringLiteral(", ")).toUtf8();      \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL(text.constData());                                                           \
            QSKIP(text.constData());                                                               \
        }                                                                                          \
    } while (false)
