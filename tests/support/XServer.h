#pragma once

#include "support/Backtrace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>

// A private X server (Xvfb) on a free display, stopped by the destructor; xdotool runs against it.
// Xvfb writes into a file, never into a pipe that could fill; every wait has a limit.
class XServer {
public:
    ~XServer() { stop(); }

    static bool toolsPresent() {
        return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    }

    bool start(QString& why) {
        const QString log = logs_.filePath(QStringLiteral("Xvfb.log"));
        for (int attempt = 0; attempt < 20; ++attempt) {
            // Drawn at random: the tests run under the same small process numbers, each in a
            // PID namespace of its own, and share the host's X sockets.
            const int number = 100 + QRandomGenerator::global()->bounded(800);
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            display_ = QStringLiteral(":%1").arg(number);
            server_.setStandardInputFile(QProcess::nullDevice());
            server_.setStandardOutputFile(log);
            server_.setStandardErrorFile(log, QIODevice::Append);
            // -noreset: an X server resets when its last client leaves (each xdotool run is a
            // client), and a program connecting during the reset is refused at start.
            server_.start(QStringLiteral("Xvfb"),
                          {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-noreset")});
            if (!server_.waitForStarted(5000)) {
                why = QStringLiteral("Xvfb did not start: ") + server_.errorString();
                return false;
            }
            const QDeadlineTimer deadline(15000);
            while (!deadline.hasExpired() && serverRunning()) {
                // Another X server that took the display answers too: it must be ours.
                if (holdsDisplay(number) &&
                    xdotool({QStringLiteral("getdisplaygeometry")}, 5000).exitCode == 0)
                    return true;
                QThread::msleep(50);
            }
            const bool running = serverRunning();
            why = running ? QStringLiteral("Xvfb on %1 did not answer within 15 s\n%2")
                                .arg(display_,
                                     QString::fromLocal8Bit(Backtrace(server_.processId(), "Xvfb")))
                          : QStringLiteral("Xvfb on %1 exited at start").arg(display_);
            server_.kill();
            server_.waitForFinished(5000);
            if (running)
                return false; // a display that hangs is a fault to show, not to step over
            // Another server took the display between the check and the start: the next one.
        }
        QFile f(log);
        why = QStringLiteral("no free display for Xvfb (%1): ").arg(why) +
              QString::fromLocal8Bit(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
        return false;
    }

    const QString& display() const { return display_; }

    struct Result {
        int exitCode;
        QString out;
        QString err;
    };

    Result run(const QString& program, const QStringList& args, int ms = 10000) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(program, args); // waitForFinished reads both pipes as they fill
        if (!p.waitForFinished(ms)) {
            if (p.state() == QProcess::Running)
                std::fprintf(stderr, "%s %s did not finish within %d ms on %s\n%s\n",
                             qPrintable(program), qPrintable(args.join(QLatin1Char(' '))), ms,
                             qPrintable(display_), Backtrace(p.processId(), program).constData());
            const QString why = p.state() == QProcess::Running
                                    ? QStringLiteral("did not finish within %1 ms").arg(ms)
                                    : QStringLiteral("did not start: ") + p.errorString();
            p.kill();
            p.waitForFinished(1000);
            return {-1, {}, why};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed(),
                QString::fromLocal8Bit(p.readAllStandardError()).trimmed()};
    }

    Result xdotool(const QStringList& args, int ms = 10000) const {
        return run(QStringLiteral("xdotool"), args, ms);
    }

    // The first window whose name is exactly `name`, waiting up to ms for it; empty when none.
    // The wait also ends when keepWaiting, asked before each search, says no (the program that
    // was to show the window has ended). What the searches saw is kept for searchReport().
    QString waitForWindow(const QString& name, int ms = 30000,
                          const std::function<bool()>& keepWaiting = {}) const {
        const QDeadlineTimer deadline(ms);
        search_ = {name, 0, {-1, {}, {}}, false};
        do {
            if (keepWaiting && !keepWaiting()) {
                search_.stopped = true;
                return {};
            }
            const Result r =
                xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"),
                         QStringLiteral("^%1$").arg(QRegularExpression::escape(name))});
            ++search_.count;
            search_.last = r;
            if (r.exitCode == 0 && !r.out.isEmpty())
                return r.out.split(QLatin1Char('\n')).first();
            QThread::msleep(50);
        } while (!deadline.hasExpired());
        return {};
    }

    // For a failure's message: how the last waitForWindow() went. xdotool ends with exit 1 and
    // nothing on stderr when it found no such window; an X error or a search that did not finish
    // shows here.
    QString searchReport() const {
        return QStringLiteral("%1 searches for a visible window \"%2\"%3, the last: exit %4, "
                              "stdout \"%5\", stderr \"%6\"")
            .arg(search_.count)
            .arg(search_.name, search_.stopped
                                   ? QStringLiteral(" (stopped: there was no more to wait for)")
                                   : QString())
            .arg(search_.last.exitCode)
            .arg(search_.last.out, search_.last.err);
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
        if (!server_.waitForFinished(10000)) {
            std::fprintf(stderr, "Xvfb %s did not end within 10 s of SIGTERM\n%s\n",
                         qPrintable(display_), Backtrace(server_.processId(), "Xvfb").constData());
            server_.kill();
        }
        server_.waitForFinished(5000);
    }

private:
    // True while our Xvfb runs. QProcess learns of an exit only in an event loop (which a test's
    // waits do not run) or in its own waits: waitForFinished(0) looks.
    bool serverRunning() {
        return server_.state() != QProcess::NotRunning && !server_.waitForFinished(0);
    }

    // The display's lock file holds the process id of the X server that has the display.
    bool holdsDisplay(int number) const {
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number));
        return lock.open(QIODevice::ReadOnly) &&
               lock.readAll().trimmed().toLongLong() == server_.processId();
    }

    struct Search {
        QString name;
        int count = 0;
        Result last{-1, {}, {}};
        bool stopped = false; // keepWaiting said no
    };

    QTemporaryDir logs_;
    QString display_;
    QProcess server_;
    mutable Search search_;
};

#define REQUIRE_X_TOOLS()                                                                          \
    do {                                                                                           \
        if (!XServer::toolsPresent()) {                                                            \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                QFAIL("Xvfb and xdotool are missing");                                             \
            QSKIP("Xvfb or xdotool is missing");                                                   \
        }                                                                                          \
    } while (false)
