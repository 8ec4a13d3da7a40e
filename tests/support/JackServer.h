#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <csignal>
#include <map>
#include <memory>
#include <vector>

// A private JACK server on the dummy driver, under a name no other test uses, with
// jack_midi_dump as the receiving device. Everything started here is stopped by the destructor.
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
             {"jackd", "jack_midi_dump", "jack_lsp", "jack_connect", "jack_wait"})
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
        }
        lock_.reset();
        return false;
    }

    // Starts jack_midi_dump as client `client`; its port is client + ":input".
    bool startReceiver(const QString& client = QStringLiteral("receiver")) {
        auto receiver = std::make_unique<Receiver>();
        receiver->process.setProcessEnvironment(environment());
        receiver->process.start(QStringLiteral("jack_midi_dump"), {client});
        const bool started = receiver->process.waitForStarted(5000);
        receivers_[client] = std::move(receiver);
        return started && waitForPort(client + QStringLiteral(":input"));
    }

    QStringList ports() const {
        QProcess lsp;
        lsp.setProcessEnvironment(environment());
        lsp.start(QStringLiteral("jack_lsp"));
        lsp.waitForFinished(5000);
        return QString::fromLocal8Bit(lsp.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool waitForPort(const QString& port, int ms = 10000) const {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (ports().contains(port))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    bool connect(const QString& from, const QString& to) const {
        QProcess c;
        c.setProcessEnvironment(environment());
        c.start(QStringLiteral("jack_connect"), {from, to});
        return c.waitForFinished(5000) && c.exitCode() == 0;
    }

    // Every message the receiver has printed so far, as bytes (lines "time: b0 b1 ...").
    std::vector<std::vector<int>> received(const QString& client = QStringLiteral("receiver")) {
        Receiver& r = *receivers_.at(client);
        r.text += r.process.readAllStandardOutput();
        std::vector<std::vector<int>> messages;
        for (const QByteArray& line : r.text.split('\n')) {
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
    std::vector<std::vector<int>>
    waitForMessages(std::size_t n, const QString& client = QStringLiteral("receiver"),
                    int ms = 5000) {
        const QDeadlineTimer deadline(ms);
        std::vector<std::vector<int>> got = received(client);
        while (got.size() < n && !deadline.hasExpired()) {
            receivers_.at(client)->process.waitForReadyRead(50);
            got = received(client);
        }
        return got;
    }

    void stop() {
        std::vector<QProcess*> processes;
        for (auto& [name, r] : receivers_)
            processes.push_back(&r->process);
        processes.push_back(&server_);
        for (QProcess* p : processes) {
            if (p->state() == QProcess::NotRunning)
                continue;
            // jack_midi_dump ends on an interrupt, jackd on either signal.
            ::kill(static_cast<pid_t>(p->processId()), SIGINT);
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(2000);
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

private:
    bool startOn(QString& why) {
        server_.setProcessEnvironment(environment());
        server_.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{QStringLiteral("--no-realtime")};
        if (synchronous_)
            args << QStringLiteral("--sync") << QStringLiteral("--timeout")
                 << QStringLiteral("5000");
        args << QStringLiteral("-n") << name_ << QStringLiteral("-d") << QStringLiteral("dummy")
             << QStringLiteral("-r") << QStringLiteral("48000") << QStringLiteral("-p")
             << QStringLiteral("256");
        server_.start(QStringLiteral("jackd"), args);
        if (!server_.waitForStarted(5000)) {
            why = QStringLiteral("jackd did not start: ") + server_.errorString();
            return false;
        }
        run(QStringLiteral("jack_wait"),
            {QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("10")}, 15000);
        // Ours must be the one that answered: a server that lost its name to another exits at once.
        if (server_.waitForFinished(100) || server_.state() != QProcess::Running) {
            why = QStringLiteral("jackd did not come up: ") +
                  QString::fromLocal8Bit(server_.readAll());
            return false;
        }
        qputenv("JACK_DEFAULT_SERVER", name_.toUtf8());
        qputenv("JACK_NO_START_SERVER", "1");
        if (!sharedGroup_.isEmpty())
            qputenv("JACK_PROMISCUOUS_SERVER", sharedGroup_.toUtf8());
        return true;
    }

    QByteArray run(const QString& program, const QStringList& args, int ms = 5000) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, args);
        p.waitForFinished(ms);
        return p.readAllStandardOutput();
    }

    QString name_;
    QProcess server_;
    struct Receiver {
        QProcess process;
        QByteArray text;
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
