#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <vector>

// A private JACK server on the dummy driver, under a name no other test uses, with
// jack_midi_dump as the receiving device. Everything started here is stopped by the destructor.
class JackServer {
public:
    JackServer()
        : name_(QStringLiteral("dodoraz-test-%1-%2")
                    .arg(QCoreApplication::applicationPid())
                    .arg(counter()++)) {}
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

    // Environment for programs that are to use this server.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), name_);
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        return env;
    }

    // Starts the server and makes it the default of this process. Returns false with a reason.
    bool start(QString& why) {
        qputenv("JACK_DEFAULT_SERVER", name_.toUtf8());
        qputenv("JACK_NO_START_SERVER", "1");
        server_.setProcessEnvironment(environment());
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(QStringLiteral("jackd"),
                      {QStringLiteral("--no-realtime"), QStringLiteral("-n"), name_,
                       QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"),
                       QStringLiteral("48000"), QStringLiteral("-p"), QStringLiteral("256")});
        if (!server_.waitForStarted(5000)) {
            why = QStringLiteral("jackd did not start: ") + server_.errorString();
            return false;
        }
        QProcess wait;
        wait.setProcessEnvironment(environment());
        wait.start(QStringLiteral("jack_wait"),
                   {QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("10")});
        if (!wait.waitForFinished(15000) || wait.exitCode() != 0) {
            why = QStringLiteral("jackd did not come up: ") +
                  QString::fromLocal8Bit(server_.readAll());
            return false;
        }
        return true;
    }

    // Starts jack_midi_dump as client `client`; its port is client + ":input".
    bool startReceiver(const QString& client = QStringLiteral("receiver")) {
        receiver_.setProcessEnvironment(environment());
        receiver_.start(QStringLiteral("jack_midi_dump"), {client});
        return receiver_.waitForStarted(5000) && waitForPort(client + QStringLiteral(":input"));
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
    std::vector<std::vector<int>> received() {
        receiverText_ += receiver_.readAllStandardOutput();
        std::vector<std::vector<int>> messages;
        for (const QByteArray& line : receiverText_.split('\n')) {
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
    std::vector<std::vector<int>> waitForMessages(std::size_t n, int ms = 5000) {
        const QDeadlineTimer deadline(ms);
        std::vector<std::vector<int>> got = received();
        while (got.size() < n && !deadline.hasExpired()) {
            receiver_.waitForReadyRead(50);
            got = received();
        }
        return got;
    }

    void stop() {
        for (QProcess* p : {&receiver_, &server_}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    void killServer() {
        server_.kill();
        server_.waitForFinished(5000);
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }

    QString name_;
    QProcess server_;
    QProcess receiver_;
    QByteArray receiverText_;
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
