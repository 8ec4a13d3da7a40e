#pragma once

#include "support/XServer.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <csignal>

// The built window program, copied into a folder of its own (it keeps its settings beside
// itself) and run in a test X server with real input events.
class AppUnderTest {
public:
    static inline const QString MainTitle = QStringLiteral("zerlan Settings utility");
    static inline const QString BoxTitle = QStringLiteral("dodoraz - Configuration Utility");

    AppUnderTest(const XServer& x, QProcessEnvironment env)
        : x_(x)
        , exe_(dir_.filePath(QStringLiteral("zavezudoz"))) {
        QFile::copy(QStringLiteral(ZAVEZUDOZ_EXE), exe_);
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(env);
        process.setProgram(exe_);
    }
    ~AppUnderTest() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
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

    // What the program said and how it stands, for a failure's message.
    QByteArray diagnosis() {
        QByteArray text = "state " + QByteArray::number(process.state()) + ", exit " +
                          QByteArray::number(process.exitCode()) + ": " +
                          process.readAllStandardError().left(4000);
        if (process.state() == QProcess::Running) {
            // Still running without its window: where its threads stand.
            QProcess gdb;
            gdb.start(QStringLiteral("gdb"),
                      {QStringLiteral("-p"), QString::number(process.processId()), QStringLiteral("-batch"),
                       QStringLiteral("-ex"), QStringLiteral("thread apply all bt 12")});
            gdb.waitForFinished(60000);
            text += "\n" + gdb.readAllStandardOutput().right(12000);
        }
        return text;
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
    const XServer& x_;
    QTemporaryDir dir_;
    QString exe_;
};
