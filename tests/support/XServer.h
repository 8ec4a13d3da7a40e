#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QThread>

// A private X server (Xvfb) on a free display, stopped by the destructor; xdotool runs against it.
class XServer {
public:
    ~XServer() { stop(); }

    static bool toolsPresent() {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    }

    bool start(QString& why) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int number =
                100 + static_cast<int>((QCoreApplication::applicationPid() * 7 + attempt) % 800);
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            display_ = QStringLiteral(":%1").arg(number);
            server_.setProcessChannelMode(QProcess::MergedChannels);
            server_.start(QStringLiteral("Xvfb"),
                          {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp")});
            if (!server_.waitForStarted(5000))
                break;
            const QDeadlineTimer deadline(10000);
            while (!deadline.hasExpired() && server_.state() == QProcess::Running) {
                if (xdotool({QStringLiteral("getdisplaygeometry")}).exitCode == 0)
                    return true;
                QThread::msleep(50);
            }
            server_.kill();
            server_.waitForFinished(2000);
        }
        why = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(server_.readAll());
        return false;
    }

    const QString& display() const { return display_; }

    struct Result {
        int exitCode;
        QString out;
    };

    Result run(const QString& program, const QStringList& args, int ms = 10000) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(ms)) {
            p.kill();
            p.waitForFinished(1000);
            return {-1, {}};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed()};
    }

    Result xdotool(const QStringList& args, int ms = 10000) const {
        return run(QStringLiteral("xdotool"), args, ms);
    }

    // The first window whose name is exactly `name`, waiting up to ms for it; empty when none.
    QString waitForWindow(const QString& name, int ms = 30000) const {
        const QDeadlineTimer deadline(ms);
        do {
            const Result r =
                xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"),
                         QStringLiteral("^%1$").arg(QRegularExpression::escape(name))});
            if (r.exitCode == 0 && !r.out.isEmpty())
                return r.out.split(QLatin1Char('\n')).first();
            QThread::msleep(50);
        } while (!deadline.hasExpired());
        return {};
    }

    // True once the window `id` no longer exists.
    bool windowIdGone(const QString& id, int ms = 5000) const {
        const QDeadlineTimer deadline(ms);
        do {
            if (xdotool({QStringLiteral("getwindowname"), id}).exitCode != 0)
                return true;
            QThread::msleep(50);
        } while (!deadline.hasExpired());
        return false;
    }

    void stop() {
        if (server_.state() == QProcess::NotRunning)
            return;
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(2000);
    }

private:
    QString display_;
    QProcess server_;
};

#define REQUIRE_X_TOOLS()                                                                          \
    do {                                                                                           \
        if (!XServer::toolsPresent()) {                                                            \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL("Xvfb and xdotool are missing");                                             \
            QSKIP("Xvfb or xdotool is missing");                                                   \
        }                                                                                          \
    } while (false)
