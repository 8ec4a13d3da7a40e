#pragma once

#include "support/Backtrace.h"
#include "support/JackServer.h"
#include "support/XServer.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>

// The built window program, copied into a folder of its own (it keeps its settings beside
// itself) and run in a test X server with real input events. What it prints goes to files beside
// it. When a test fails while the program still runs, the destructor prints where it stands.
class AppUnderTest {
public:
    static inline const QString MainTitle = QStringLiteral("zerlan Settings utility");
    static inline const QString BoxTitle = QStringLiteral("dodoraz - Configuration Utility");

    // jack, when given, is shown beside the program in a failure's diagnosis.
    AppUnderTest(const XServer& x, QProcessEnvironment env, const JackServer* jack = nullptr)
        : x_(x)
        , jack_(jack)
        , exe_(dir_.filePath(QStringLiteral("zavezudoz")))
        , out_(logs_.filePath(QStringLiteral("stdout")))
        , err_(logs_.filePath(QStringLiteral("stderr"))) {
        QFile::copy(QStringLiteral(ZAVEZUDOZ_EXE), exe_);
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(env);
        process.setProgram(exe_);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(out_, QIODevice::Append);
        process.setStandardErrorFile(err_, QIODevice::Append);
    }
    ~AppUnderTest() {
        if (process.state() != QProcess::NotRunning) {
            if (QTest::currentTestFailed())
                diagnosis();
            process.kill();
            process.waitForFinished(5000);
        }
    }
    AppUnderTest(const AppUnderTest&) = delete;
    AppUnderTest& operator=(const AppUnderTest&) = delete;

    QString settingsPath() const { return dir_.filePath(QStringLiteral("zavezudoz.INI")); }

    void writeSettings(const QByteArray& data) const {
        QFile f(settingsPath());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(data);
    }

    QByteArray readSettings() const {
        QFile f(settingsPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Starts the program; true once a window of `title` is there.
    bool start(const QString& title = MainTitle) {
        process.start();
        if (!process.waitForStarted(5000))
            return false;
        const QString found = x_.waitForWindow(title);
        if (title == MainTitle)
            window = found;
        return !found.isEmpty();
    }

    // Everything the program has printed on stdout and stderr, over all its runs.
    QByteArray output() const { return contents(out_) + contents(err_); }

    // Prints, whole, to stderr: what the program said, how it stands, and while it runs, the
    // backtrace of each of its threads and the state of the JACK server. Returns a one-line
    // summary for a failure's message (Qt Test cuts those to about 1 kB).
    QByteArray diagnosis() {
        process.waitForFinished(200); // a program that has ended is reaped: its exit is known
        const QByteArray summary =
            "zavezudoz " +
            (process.state() == QProcess::Running ? QByteArray("still running")
             : process.exitStatus() == QProcess::CrashExit
                 ? "killed by a signal"
                 : "ended with exit " + QByteArray::number(process.exitCode())) +
            " (details on stderr)";
        QByteArray text = "==== " + summary + "\n==== its stderr:\n" + contents(err_) + "\n";
        if (process.state() == QProcess::Running)
            text += Backtrace(process.processId(), QStringLiteral("zavezudoz"));
        if (jack_)
            text += jack_->diagnosis();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
        std::fflush(stderr);
        return summary;
    }

    bool waitForMainWindow() {
        window = x_.waitForWindow(MainTitle);
        return !window.isEmpty();
    }

    // A mouse button (xdotool's numbers: 1 left, 2 middle, 3 right) on SendBtn, which stands at
    // 12, 296 with 293 x 25 pixels in the client area.
    bool pressSend(const QString& button, const QStringList& extra = {}) const {
        return x_.xdotool(QStringList{QStringLiteral("mousemove"), QStringLiteral("--window"),
                                      window, QStringLiteral("158"), QStringLiteral("308"),
                                      QStringLiteral("click")} +
                          extra + QStringList{button})
                   .exitCode == 0;
    }

    // Keys typed into the focused main window.
    bool keys(const QStringList& names) const {
        return x_.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window})
                       .exitCode == 0 &&
               x_.xdotool(QStringList{QStringLiteral("key")} + names).exitCode == 0;
    }

    // The window manager's close request.
    bool requestClose() const {
        return x_.run(QStringLiteral(XHELPER_EXE), {QStringLiteral("close"), window}).exitCode == 0;
    }

    // The error box, when one appears within ms.
    QString waitForBox(int ms = 10000) const { return x_.waitForWindow(BoxTitle, ms); }

    // Presses Return in the error box and waits until it is gone.
    bool dismissBox(const QString& box) const {
        return !box.isEmpty() &&
               x_.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box})
                       .exitCode == 0 &&
               x_.xdotool({QStringLiteral("key"), QStringLiteral("Return")}).exitCode == 0 &&
               x_.windowIdGone(box);
    }

    // Ends the program as a logoff or shutdown would.
    void terminate() { ::kill(static_cast<pid_t>(process.processId()), SIGTERM); }

    bool finishedCleanly(int ms = 10000) {
        return process.waitForFinished(ms) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QProcess process;
    QString window;

private:
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    const XServer& x_;
    const JackServer* jack_;
    QTemporaryDir dir_;
    QTemporaryDir logs_;
    QString exe_;
    QString out_;
    QString err_;
};
