#pragma once

#include "support/Backtrace.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

// A private JACK server on the dummy driver, under a name no other test uses, with
// jack_midi_dump as the receiving device. Everything started here is stopped by the destructor.
// Every child writes into a file of its own, never into a pipe: on a busy machine jackd prints a
// line per missed cycle, and a full pipe would stop it inside its lock, and every client with it.
// Every wait has a limit; a tool that overruns it is reported on stderr with the backtraces of
// the tool and of the server.
class JackServer {
public:
    // synchronous: the server waits for every client in each cycle (up to 5 s), so that a client
    // slowed down by valgrind loses no message; otherwise JACK's usual asynchronous mode.
    explicit JackServer(bool synchronous = false)
        : synchronous_(synchronous) {}
    ~JackServer() { stop(); }
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    static bool toolsPresent() {
        for (const char* tool :
             {"jackd", "jack_midi_dump", "jack_lsp", "jack_connect", "jack_wait", "stdbuf"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                return false;
        return true;
    }

    const QString& name() const { return name_; }

    // Lets the clients of the users in `group` connect too (JACK's promiscuous mode: the
    // server's files get that group, mode 0660); call before start().
    void shareWithGroup(const QString& group) { sharedGroup_ = group; }

    // Environment for programs that are to use this server.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), name_);
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        if (!sharedGroup_.isEmpty())
            env.insert(QStringLiteral("JACK_PROMISCUOUS_SERVER"), sharedGroup_);
        return env;
    }

    // Starts the server and makes it the default of this process. Returns false with a reason.
    // JACK keeps a machine-wide table of at most eight server names that even a clean exit does not
    // always clear, so the tests use a few fixed names, which a new server may take over, and take
    // the first one that no running server holds.
    bool start(QString& why) {
        if (!logs_.isValid()) {
            why = QStringLiteral("no folder for the JACK logs: ") + logs_.errorString();
            return false;
        }
        for (int slot = 0; slot < 6; ++slot) {
            name_ = QStringLiteral("dodoraz-test-%1").arg(slot);
            // Tests running side by side each hold the lock of their name while they use it.
            lock_ =
                std::make_unique<QLockFile>(QDir::temp().filePath(name_ + QStringLiteral(".lock")));
            if (!lock_->tryLock(0))
                continue;
            if (run(QStringLiteral("jack_wait"), {QStringLiteral("-c")}).trimmed() == "running")
                continue; // a server of someone else's under this name
            if (startOn(why))
                return true;
            // One that runs but does not answer is a fault to show (why has its log and
            // backtrace), not to step over; the destructor stops it. One that exited lost the name
            // to another server: the next name.
            if (server_.state() != QProcess::NotRunning)
                return false;
        }
        if (why.isEmpty())
            why = QStringLiteral("every test JACK server name is taken");
        lock_.reset();
        return false;
    }

    // Starts jack_midi_dump as client `client`; its port is client + ":input". Its lines go to a
    // file, each as soon as it is printed.
    bool startReceiver(const QString& client = QStringLiteral("receiver")) {
        auto receiver = std::make_unique<Receiver>();
        receiver->output = logFile(QStringLiteral("receiver-") + client);
        receiver->process.setProcessEnvironment(environment());
        receiver->process.setStandardInputFile(QProcess::nullDevice());
        receiver->process.setStandardOutputFile(receiver->output);
        receiver->process.setStandardErrorFile(receiver->output + QStringLiteral(".err"));
        receiver->process.start(QStringLiteral("stdbuf"),
                                {QStringLiteral("-oL"), QStringLiteral("jack_midi_dump"), client});
        const bool started = receiver->process.waitForStarted(5000);
        receivers_[client] = std::move(receiver);
        if (!started)
            std::fprintf(stderr, "jack_midi_dump %s did not start\n", qPrintable(client));
        return started && waitForPort(client + QStringLiteral(":input"));
    }

    // Ends one receiver as a program that quits does (SIGINT), and waits until its port is gone
    // from the server.
    bool stopReceiver(const QString& client) {
        const auto it = receivers_.find(client);
        if (it == receivers_.end())
            return false;
        QProcess& p = it->second->process;
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        bool ended = p.waitForFinished(10000);
        if (!ended) {
            std::fprintf(stderr, "jack_midi_dump %s did not end within 10 s of SIGINT\n%s\n",
                         qPrintable(client), Backtrace(p.processId(), client).constData());
            p.kill();
            p.waitForFinished(5000);
        }
        receivers_.erase(it);
        const QString port = client + QStringLiteral(":input");
        const QDeadlineTimer deadline(10000);
        while (ports().contains(port)) {
            if (deadline.hasExpired()) {
                std::fprintf(stderr, "JACK port %s stayed after its client ended\n",
                             qPrintable(port));
                return false;
            }
            QThread::msleep(50);
        }
        return ended;
    }

    QStringList ports() const {
        return QString::fromLocal8Bit(run(QStringLiteral("jack_lsp"), {}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool waitForPort(const QString& port, int ms = 10000) const {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (ports().contains(port))
                return true;
            QThread::msleep(50);
        }
        std::fprintf(stderr, "JACK port %s did not appear within %d ms\n", qPrintable(port), ms);
        return false;
    }

    // Connects; with waitForGraph, also waits until the connection is in effect.
    bool connect(const QString& from, const QString& to, bool waitForGraph = true) const {
        int exitCode = -1;
        run(QStringLiteral("jack_connect"), {from, to}, 10000, &exitCode);
        return exitCode == 0 && (!waitForGraph || waitForConnection(from, to));
    }

    // Waits until the server's graph has the connection: JACK switches to a new graph only at a
    // cycle that starts after the previous one ended, later on a busy machine, and a message sent
    // before that does not reach the new port. jack_lsp -c shows the graph in effect.
    bool waitForConnection(const QString& from, const QString& to, int ms = 10000) const {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (connections(from).contains(to))
                return true;
            QThread::msleep(20);
        }
        std::fprintf(stderr, "JACK shows no connection %s -> %s within %d ms\n", qPrintable(from),
                     qPrintable(to), ms);
        return false;
    }

    // The ports connected to `port`, as jack_lsp -c lists them.
    QStringList connections(const QString& port) const {
        QStringList found;
        bool inPort = false;
        for (const QByteArray& line :
             run(QStringLiteral("jack_lsp"), {QStringLiteral("-c")}).split('\n')) {
            if (!line.startsWith(' ') && !line.startsWith('\t'))
                inPort = QString::fromLocal8Bit(line) == port;
            else if (inPort)
                found << QString::fromLocal8Bit(line.trimmed());
        }
        return found;
    }

    // Every message the receiver has printed so far, as bytes (lines "time: b0 b1 ...").
    std::vector<std::vector<int>> received(const QString& client = QStringLiteral("receiver")) {
        const auto it = receivers_.find(client);
        if (it == receivers_.end()) { // its start failed, or an earlier failure ended it
            std::fprintf(stderr, "no receiver %s\n", qPrintable(client));
            return {};
        }
        QFile file(it->second->output);
        QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        text.truncate(text.lastIndexOf('\n') + 1); // a line still being written counts later
        std::vector<std::vector<int>> messages;
        for (const QByteArray& line : text.split('\n')) {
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

    // Waits until the receiver has printed at least n messages. The limit is generous: on a
    // loaded machine JACK skips cycles while a starved client has not finished the last one.
    std::vector<std::vector<int>>
    waitForMessages(std::size_t n, const QString& client = QStringLiteral("receiver"),
                    int ms = 20000) {
        const QDeadlineTimer deadline(ms);
        std::vector<std::vector<int>> got = received(client);
        while (got.size() < n && !deadline.hasExpired()) {
            QThread::msleep(20);
            got = received(client);
        }
        if (got.size() < n)
            std::fprintf(stderr, "%s received %zu of %zu messages within %d ms\n",
                         qPrintable(client), got.size(), n, ms);
        return got;
    }

    // How the server stands: its log and the backtrace of every thread, for a failure's message.
    QByteArray diagnosis() const {
        QByteArray text = "==== JACK server " + name_.toUtf8() + ": state " +
                          QByteArray::number(server_.state()) + ", log " + serverLog_.toUtf8() +
                          ":\n";
        QFile log(serverLog_);
        if (log.open(QIODevice::ReadOnly))
            text += log.readAll().right(8000); // one line per missed cycle: the end tells
        if (server_.state() == QProcess::Running)
            text += "\n" + Backtrace(server_.processId(), QStringLiteral("jackd"));
        return text + metadataHolders();
    }

    // Every JACK client and server of this user, whatever its server's name, opens one metadata
    // database (/dev/shm/jack_db-UID) whose locks a stopped or killed holder keeps: the processes
    // that have it open, with their state ("T" stopped) and command.
    static QByteArray metadataHolders() {
        const QString database = QStringLiteral("/dev/shm/jack_db-%1/").arg(::getuid());
        QByteArray text =
            "==== processes with JACK's metadata database " + database.toUtf8() + " open:\n";
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        std::vector<std::pair<qint64, QString>> tools;
        for (const QString& pid : pids) {
            bool number = false;
            pid.toInt(&number);
            if (!number)
                continue;
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
            bool holds = false;
            for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
                holds = holds || fd.symLinkTarget().startsWith(database);
            if (!holds)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            const QByteArray state =
                stat.open(QIODevice::ReadOnly) ? stat.readAll().split(')').value(1).trimmed() : "";
            QByteArray command = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : "";
            command.replace('\0', ' ');
            text += pid.toUtf8() + " state " + state.left(1) + ": " + command.trimmed() + "\n";
            // The JACK tools (receivers, jack_lsp): where each of them waits. The server and the
            // program under test have their own backtraces in the report.
            if (command.startsWith("jack_") || command.startsWith("/usr/bin/jack_"))
                tools.push_back({pid.toLongLong(), QString::fromLocal8Bit(command.trimmed())});
        }
        for (const auto& [pid, command] : tools)
            text += Backtrace(pid, command);
        return text + metadataLocks(database);
    }

    // The database's locks by object and its lockers, read without taking its mutexes (-N), so
    // that a hung holder cannot hang the report (db5.3_stat, from db5.3-util).
    static QByteArray metadataLocks(const QString& database) {
        QByteArray text;
        for (const QString& what : {QStringLiteral("-Co"), QStringLiteral("-Cl")}) {
            QProcess stat;
            stat.setProcessChannelMode(QProcess::MergedChannels);
            stat.setStandardInputFile(QProcess::nullDevice());
            stat.start(QStringLiteral("db5.3_stat"),
                       {QStringLiteral("-N"), QStringLiteral("-h"), database, what});
            if (!stat.waitForStarted(5000))
                return text + "(db5.3_stat is not installed)\n";
            if (!stat.waitForFinished(5000))
                stat.kill();
            stat.waitForFinished(1000);
            text += "==== db5.3_stat " + what.toUtf8() + ":\n" + stat.readAll().right(6000);
        }
        return text;
    }

    // Stops the receivers, then the server; clients first, each with SIGINT so that JACK clears
    // its entry in the machine-wide name table.
    void stop() {
        std::vector<std::pair<QString, QProcess*>> processes;
        for (auto& [name, r] : receivers_)
            processes.emplace_back(QStringLiteral("jack_midi_dump ") + name, &r->process);
        processes.emplace_back(QStringLiteral("jackd"), &server_);
        for (auto& [label, p] : processes) {
            if (p->state() == QProcess::NotRunning)
                continue;
            // A server a failed test left frozen would never see the SIGINT.
            ::kill(static_cast<pid_t>(p->processId()), SIGCONT);
            ::kill(static_cast<pid_t>(p->processId()), SIGINT);
            if (!p->waitForFinished(10000)) {
                std::fprintf(stderr, "%s did not end within 10 s of SIGINT\n%s\n",
                             qPrintable(label), Backtrace(p->processId(), label).constData());
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Kills the server as a crash would, and its receivers with it.
    void killServer() {
        server_.kill();
        server_.waitForFinished(5000);
        for (auto& [name, r] : receivers_) {
            r->process.kill();
            r->process.waitForFinished(5000);
        }
        receivers_.clear();
    }

    // Starts the server again under the same name.
    bool restart(QString& why) { return startOn(why); }

    // Freezes the server as a hung service would (SIGSTOP), and lets it go on (SIGCONT).
    void freeze() { ::kill(static_cast<pid_t>(server_.processId()), SIGSTOP); }
    void thaw() { ::kill(static_cast<pid_t>(server_.processId()), SIGCONT); }

private:
    QString logFile(const QString& stem) const {
        return logs_.filePath(stem + QStringLiteral("-%1.log").arg(++logCount_));
    }

    bool startOn(QString& why) {
        serverLog_ = logFile(QStringLiteral("jackd"));
        server_.setProcessEnvironment(environment());
        server_.setStandardInputFile(QProcess::nullDevice());
        server_.setStandardOutputFile(serverLog_);
        server_.setStandardErrorFile(serverLog_, QIODevice::Append);
        // Asynchronous: in real time, as JACK runs by default. Without it, on a loaded machine, a
        // client whose process thread waits for the processor misses the cycle, and the MIDI of
        // that cycle is lost between it and the receiver (1 message in 60 under four busy loops;
        // none in 100 in real time). Where the user may not schedule in real time, jackd and
        // its clients go on without it. Synchronous (a client slowed down by valgrind): the
        // server waits for every client anyway, as it did before real time was used here.
        // A loaded machine schedules clients late: a client that answers a notification after
        // JACK's usual half second is not given up on (which leaves the graph without it).
        QStringList args{synchronous_ ? QStringLiteral("--no-realtime")
                                      : QStringLiteral("--realtime"),
                         QStringLiteral("--timeout"), QStringLiteral("5000")};
        if (synchronous_)
            args << QStringLiteral("--sync");
        args << QStringLiteral("-n") << name_ << QStringLiteral("-d") << QStringLiteral("dummy")
             << QStringLiteral("-r") << QStringLiteral("48000") << QStringLiteral("-p")
             << QStringLiteral("1024"); // 21 ms: fewer wake-ups for a loaded machine
        server_.start(QStringLiteral("jackd"), args);
        if (!server_.waitForStarted(5000)) {
            why = QStringLiteral("jackd did not start: ") + server_.errorString();
            return false;
        }
        int waited = -1;
        const QByteArray answer =
            run(QStringLiteral("jack_wait"),
                {QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("10")}, 15000, &waited);
        // Ours must be the one that answered: a server that lost its name to another exits at once.
        if (server_.waitForFinished(100) || server_.state() != QProcess::Running) {
            why = QStringLiteral("jackd %1 exited at start:\n").arg(name_) +
                  QString::fromLocal8Bit(diagnosis());
            return false;
        }
        if (waited != 0) {
            why = QStringLiteral("JACK server %1 not ready within 10 s (jack_wait: %2)\n")
                      .arg(name_, QString::fromLocal8Bit(answer.trimmed())) +
                  QString::fromLocal8Bit(diagnosis());
            return false;
        }
        qputenv("JACK_DEFAULT_SERVER", name_.toUtf8());
        qputenv("JACK_NO_START_SERVER", "1");
        if (!sharedGroup_.isEmpty())
            qputenv("JACK_PROMISCUOUS_SERVER", sharedGroup_.toUtf8());
        return true;
    }

    // Runs a JACK tool to its end, at most ms; its output, and its exit code when asked (-1 when
    // it did not finish). A tool that hangs is a stuck server: both are shown on stderr.
    QByteArray run(const QString& program, const QStringList& args, int ms = 10000,
                   int* exitCode = nullptr) const {
        const QString out = logFile(QStringLiteral("tool"));
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(out);
        p.setStandardErrorFile(out + QStringLiteral(".err"));
        p.start(program, args);
        bool finished = p.waitForFinished(ms);
        if (!finished && p.state() == QProcess::Running) {
            std::fprintf(stderr, "%s %s did not finish within %d ms\n%s\n%s\n", qPrintable(program),
                         qPrintable(args.join(QLatin1Char(' '))), ms,
                         Backtrace(p.processId(), program).constData(), diagnosis().constData());
            p.kill();
            p.waitForFinished(5000);
        }
        if (exitCode)
            *exitCode = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        QFile file(out);
        QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.remove();
        QFile::remove(out + QStringLiteral(".err"));
        return text;
    }

    QString name_;
    QTemporaryDir logs_;
    mutable int logCount_ = 0;
    QString serverLog_;
    QProcess server_;
    struct Receiver {
        QProcess process;
        QString output;
    };
    std::map<QString, std::unique_ptr<Receiver>> receivers_;
    std::unique_ptr<QLockFile> lock_;
    bool synchronous_;
    QString sharedGroup_;
};

// In CI a missing JACK is a failure, elsewhere a reason to skip.
#define REQUIRE_JACK_TOOLS()                                                                       \
    do {                                                                                           \
        if (!JackServer::toolsPresent()) {                                                         \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL("jackd2 tools (jackd, jack_midi_dump, jack_lsp, jack_connect) are missing"); \
            QSKIP("jackd2 tools are missing");                                                     \
        }                                                                                          \
    } while (false)
