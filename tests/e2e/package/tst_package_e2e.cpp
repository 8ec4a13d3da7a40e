#include "Version.h"
#include "config/ConfigMessage.h"
#include "settings/SettingsFile.h"
#include "support/Backtrace.h"
#include "support/JackServer.h"
#include "support/ThrowawayUser.h"
#include "support/XServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString MainTitle = QStringLiteral("zerlan Settings utility");
const QString BoxTitle = QStringLiteral("dodoraz - Configuration Utility");
const QString Version = QStringLiteral(DODORAZ_VERSION);
const QString NotShown = QStringLiteral("no visible main window after the start");

struct Run {
    int exitCode = -1; // -1 also when it did not finish in time or crashed
    QString out, err;
};

Run finish(QProcess& p, int ms) {
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(3000);
        return {-1, QString::fromLocal8Bit(p.readAllStandardOutput()),
                QStringLiteral("did not finish within %1 ms; ").arg(ms) +
                    QString::fromLocal8Bit(p.readAllStandardError())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

Run run(const QString& program, const QStringList& args, int ms = 60000) {
    QProcess p;
    p.start(program, args);
    return finish(p, ms);
}

QString hex(const ConfigMessage& message) {
    QStringList bytes;
    for (std::uint8_t b : message)
        bytes << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return bytes.join(QLatin1Char(' '));
}

// The value of `key` in a desktop entry's text.
QString entryValue(const QByteArray& entry, const QString& key) {
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(entry)).captured(1);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program of the test's, killed when the test leaves it running.
// A program of the test's, killed when the test leaves it running. What it prints goes to files,
// whole, also when it has ended.
struct Program {
    QTemporaryDir files;
    QProcess process;
    Program() {
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(files.filePath(QStringLiteral("stdout")));
        process.setStandardErrorFile(files.filePath(QStringLiteral("stderr")));
    }
    ~Program() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    // False once it has ended; its exit is then known (waitForFinished reaps it).
    bool running() {
        return process.state() != QProcess::NotRunning && !process.waitForFinished(0);
    }
    QByteArray out() const { return readAll(files.filePath(QStringLiteral("stdout"))); }
    QByteArray err() const { return readAll(files.filePath(QStringLiteral("stderr"))); }
};

} // namespace

// The Debian package as a user meets it: made by scripts/package.sh, checked by lintian,
// desktop-file-validate and appstreamcli, installed with dpkg into a scratch root (its own dpkg
// database, so that nothing of the machine's changes), and its window run as an ordinary user in
// a private X server beside a private JACK server.
class TestPackageEndToEnd : public QObject {
    Q_OBJECT

    QString deb;
    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<ThrowawayUser> user;
    std::unique_ptr<JackServer> jack;
    std::unique_ptr<XServer> x;

    QString installed(const QString& path) const { return root->filePath(path.mid(1)); }
    QString userSettings() const {
        return user->home() + QStringLiteral("/.config/zavezudoz/zavezudoz.INI");
    }
    QStringList dpkg(const QStringList& args) const {
        return QStringList{QStringLiteral("--root=") + root->path(),
                           QStringLiteral("--log=") + root->filePath(QStringLiteral("dpkg.log"))} +
               args;
    }

    // What the installed programs get from the user's session: the display and the JACK server.
    QProcessEnvironment session() const {
        QProcessEnvironment env;
        env.insert(QStringLiteral("DISPLAY"), x->display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), jack->name());
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        env.insert(QStringLiteral("JACK_PROMISCUOUS_SERVER"), user->name());
        return env;
    }

    // Starts the installed window as the user; the X window's id once it is visible. The wait
    // ends early when the program ends: a program that failed at start is reported at once, with
    // what it printed.
    QString startWindow(Program& window) {
        user->prepare(window.process, installed(QStringLiteral("/usr/bin/zavezudoz")), {},
                      session());
        window.process.start();
        if (!window.process.waitForStarted(5000))
            return {};
        return x->waitForWindow(MainTitle, 30000, [&window] { return window.running(); });
    }

    // For a failure only (it attaches gdb): what failed, how the program stands and every
    // top-level window on the X server (mapped or not, with its name and the process that made
    // it), and whole on stderr: what the window searches saw, what the program printed, the
    // backtrace of each of its threads with the build's function names and source lines, the
    // toolkit's messages it kept (it prints them only when it cannot go on), and the JACK
    // server's state. Returns the first line for the failure's message.
    QByteArray diagnosis(Program& window, const QString& what) const {
        // A program that has ended is reaped: its exit is known.
        window.process.waitForFinished(200);
        const qint64 pid = window.process.processId();
        const bool running = window.process.state() == QProcess::Running;
        const QByteArray err = window.err();
        const XServer::Result windows =
            x->run(QStringLiteral(XHELPER_EXE), {QStringLiteral("windows")});
        QStringList shown;
        for (const QString& line : windows.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            shown << line.section(QLatin1Char(' '), 1, 1) + QLatin1Char(' ') +
                         line.section(QLatin1Char(' '), 8);
        const QString firstLine =
            QString::fromLocal8Bit(err.trimmed()).section(QLatin1Char('\n'), 0, 0);
        const QString stands =
            running ? QStringLiteral("still running")
            : window.process.exitStatus() == QProcess::CrashExit
                ? QStringLiteral("killed by a signal")
                : QStringLiteral("ended with exit %1, %2")
                      .arg(window.process.exitCode())
                      .arg(firstLine.isEmpty() ? QStringLiteral("nothing on stderr")
                                               : QStringLiteral("stderr: \"%1\"").arg(firstLine));
        const QByteArray summary =
            QStringLiteral("%1: the program %2; windows: %3")
                .arg(what, stands)
                .arg(windows.exitCode != 0 ? QStringLiteral("(xhelper windows: exit %1, %2)")
                                                 .arg(windows.exitCode)
                                                 .arg(windows.err)
                     : shown.isEmpty() ? QStringLiteral("none")
                                       : shown.join(QStringLiteral(", ")))
                .toLocal8Bit();
        QByteArray details =
            "==== " + summary + "\n==== " + x->searchReport().toLocal8Bit() +
            "\n==== windows (id state x y width height pid name):\n" + windows.out.toLocal8Bit() +
            "\n==== its program file: " +
            QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).toLocal8Bit() +
            "\n==== its stdout:\n" + window.out() + "\n==== its stderr:\n" + err + "\n";
        if (running)
            details += Backtrace(pid, QStringLiteral("zavezudoz"), QStringLiteral(ZAVEZUDOZ_EXE),
                                 {QStringLiteral("'(anonymous namespace)::keptCount'"),
                                  QStringLiteral("'(anonymous namespace)::kept'")});
        if (jack)
            details += jack->diagnosis();
        std::fwrite(details.constData(), 1, static_cast<std::size_t>(details.size()), stderr);
        std::fflush(stderr);
        return summary + " (details on stderr)";
    }

    // The window manager's close request; empty once the program has ended cleanly, otherwise
    // what went wrong. A program still running is left so, for the diagnosis.
    QString closeWindow(Program& window, const QString& id) {
        const XServer::Result sent =
            x->run(QStringLiteral(XHELPER_EXE), {QStringLiteral("close"), id});
        if (sent.exitCode != 0)
            return QStringLiteral("the close request failed (xhelper close: exit %1, %2)")
                .arg(sent.exitCode)
                .arg(sent.err);
        if (!window.process.waitForFinished(15000))
            return QStringLiteral("still running 15 s after the close request");
        if (window.process.exitStatus() != QProcess::NormalExit)
            return QStringLiteral("killed by a signal after the close request");
        if (window.process.exitCode() != 0)
            return QStringLiteral("exit %1 after the close request").arg(window.process.exitCode());
        return {};
    }

private slots:
    void initTestCase() {
        REQUIRE_JACK_TOOLS();
        REQUIRE_X_TOOLS();

        // The package of this build's programs; the script's progress goes to a file.
        QProcess script;
        const QString log = QStringLiteral(BUILD_DIR "/package-test.log");
        script.setStandardErrorFile(log);
        script.start(QStringLiteral("bash"),
                     {QStringLiteral(SOURCE_DIR "/scripts/package.sh"), QStringLiteral(BUILD_DIR)});
        const Run made = finish(script, 280000);
        deb = made.out.trimmed().split(QLatin1Char('\n')).last();
        QVERIFY2(made.exitCode == 0 && QFileInfo(deb).isFile(),
                 qPrintable(made.err + QString::fromLocal8Bit(readAll(log).right(3000))));

        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        // The user must reach the installed programs.
        QVERIFY(QFile::setPermissions(root->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner | QFile::ReadGroup |
                                                        QFile::ExeGroup | QFile::ReadOther |
                                                        QFile::ExeOther));
        for (const char* dir : {"var/lib/dpkg/info", "var/lib/dpkg/updates"})
            QVERIFY(QDir(root->path()).mkpath(QString::fromLatin1(dir)));
        QFile status(root->filePath(QStringLiteral("var/lib/dpkg/status")));
        QVERIFY(status.open(QIODevice::WriteOnly));
        status.close();
        // The scratch database knows none of the machine's libraries; they are there all the same.
        const Run install =
            run(QStringLiteral("dpkg"),
                dpkg({QStringLiteral("--force-depends"), QStringLiteral("-i"), deb}));
        QVERIFY2(install.exitCode == 0, qPrintable(install.err));

        user = std::make_unique<ThrowawayUser>();
        QString why;
        QVERIFY2(user->create(why), qPrintable(why));
    }

    void controlFields() {
        const Run fields = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb});
        QCOMPARE(fields.exitCode, 0);
        const QString control = fields.out;
        QVERIFY2(control.contains(QStringLiteral("\nPackage: dodoraz\n")) ||
                     control.startsWith(QStringLiteral("Package: dodoraz\n")),
                 qPrintable(control));
        QVERIFY(control.contains(QStringLiteral("\nVersion: ") + Version + QLatin1Char('\n')));
        QVERIFY(control.contains(QStringLiteral("\nSection: sound\n")));
        // The libraries' packages come from dpkg-shlibdeps, with their lowest versions.
        for (const char* library : {"libqt6widgets6 (>= ", "librtmidi6 (>= ", "libc6 (>= "})
            QVERIFY2(control.contains(QString::fromLatin1(library)), library);
        QVERIFY(control.contains(QStringLiteral("qt6-qpa-plugins")));
    }

    void lintianFindsNoErrorsOrWarnings() {
        const Run lint = run(QStringLiteral("lintian"),
                             {QStringLiteral("--info"), QStringLiteral("--fail-on"),
                              QStringLiteral("error,warning"), deb},
                             180000);
        QStringList findings;
        for (const QString& line : lint.out.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("E: ")) || line.startsWith(QStringLiteral("W: ")))
                findings << line;
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
        QVERIFY2(lint.exitCode == 0, qPrintable(lint.out + lint.err));
    }

    void iconSizes_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%dx%d", size, size) << size;
    }
    void iconSizes() {
        QFETCH(int, size);
        const QImage icon(
            installed(QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/dodoraz.png").arg(size)));
        QCOMPARE(icon.size(), QSize(size, size));
    }

    void desktopEntryAndMetainfo() {
        const QString desktop =
            installed(QStringLiteral("/usr/share/applications/dodoraz.desktop"));
        const QString metainfo =
            installed(QStringLiteral("/usr/share/metainfo/io.github.dodoraz.dodoraz.metainfo.xml"));
        const Run entry = run(QStringLiteral("desktop-file-validate"), {desktop});
        QVERIFY2(entry.exitCode == 0 && entry.out.isEmpty(), qPrintable(entry.out + entry.err));
        const Run meta = run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo});
        QVERIFY2(meta.exitCode == 0, qPrintable(meta.out + meta.err));

        // One name in the menu, the package and the software centre; the same version.
        const QByteArray entryText = readAll(desktop);
        const QByteArray metaText = readAll(metainfo);
        QCOMPARE(entryValue(entryText, QStringLiteral("Name")), QStringLiteral("dodoraz"));
        QVERIFY(metaText.contains("<name>dodoraz</name>"));
        QVERIFY(metaText.contains("<launchable type=\"desktop-id\">dodoraz.desktop</launchable>"));
        QVERIFY(metaText.contains("<release version=\"" + Version.toUtf8() + "\""));
        QVERIFY(metaText.contains("/docs/window.png</image>"));
        QVERIFY(!entryValue(entryText, QStringLiteral("Keywords")).isEmpty());
        QCOMPARE(entryValue(entryText, QStringLiteral("Icon")), QStringLiteral("dodoraz"));
        QVERIFY(QFileInfo::exists(
            installed(QStringLiteral("/usr/share/icons/hicolor/scalable/apps/dodoraz.svg"))));
    }

    // Manual pages and changelog compressed without name and time (gzip -n), readable, and the
    // changelog's entry is this version.
    void compressedDocuments_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("zavezudoz.1") << "/usr/share/man/man1/zavezudoz.1.gz"
                                     << ".TH ZAVEZUDOZ 1 ";
        QTest::newRow("dodoraz.1") << "/usr/share/man/man1/dodoraz.1.gz"
                                   << ".TH DODORAZ 1 ";
        QTest::newRow("changelog") << "/usr/share/doc/dodoraz/changelog.gz"
                                   << "dodoraz (" + Version + ") ";
    }
    void compressedDocuments() {
        QFETCH(QString, path);
        QFETCH(QString, firstLine);
        const QByteArray data = readAll(installed(path));
        QVERIFY(data.size() > 10);
        QCOMPARE(data.left(2), QByteArray("\x1f\x8b"));
        QCOMPARE(data[3] & 0x08, 0);                // no file name
        QCOMPARE(data.mid(4, 4), QByteArray(4, 0)); // no time stamp
        const Run text = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), installed(path)});
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.startsWith(firstLine), qPrintable(text.out.left(200)));
        if (path.contains(QStringLiteral("/man1/"))) {
            QProcess man;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
            man.setProcessEnvironment(env);
            man.start(QStringLiteral("man"),
                      {QStringLiteral("--warnings"), QStringLiteral("-l"), installed(path)});
            const Run shown = finish(man, 30000);
            QCOMPARE(shown.exitCode, 0);
            QVERIFY2(shown.err.isEmpty(), qPrintable(shown.err));
        }
    }

    void copyright() {
        const QByteArray text =
            readAll(installed(QStringLiteral("/usr/share/doc/dodoraz/copyright")));
        QVERIFY(text.startsWith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        QVERIFY(text.contains("Copyright: 2026 The dodoraz developers\n"));
        QVERIFY(text.contains("License: Expat\n"));
    }

    // Both programs answer without a display: the window program would abort if it tried one.
    void infoOptions_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("zavezudoz --version") << "zavezudoz"
                                             << "--version"
                                             << "zavezudoz (dodoraz) " + Version;
        QTest::newRow("zavezudoz --help") << "zavezudoz"
                                          << "--help"
                                          << "Usage: zavezudoz [--help | --version]";
        QTest::newRow("dodoraz --version") << "dodoraz"
                                           << "--version"
                                           << "dodoraz " + Version;
        QTest::newRow("dodoraz --help")
            << "dodoraz"
            << "--help"
            << "dodoraz - sends the zerlan device its configuration, without a window.";
    }
    void infoOptions() {
        QFETCH(QString, program);
        QFETCH(QString, option);
        QFETCH(QString, firstLine);
        QProcess p;
        QProcessEnvironment noDisplay;
        noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        user->prepare(p, installed(QStringLiteral("/usr/bin/") + program), {option}, noDisplay);
        p.start();
        const Run r = finish(p, 10000);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out.split(QLatin1Char('\n')).first(), firstLine);
        QCOMPARE(r.err, QString());
    }

    // The installed window as an ordinary user: the close works, the values come back at the
    // next start, and dodoraz reads the same file.
    void windowAsOrdinaryUser() {
        jack = std::make_unique<JackServer>();
        jack->shareWithGroup(user->name()); // the user's own group
        QString why;
        QVERIFY2(jack->start(why), qPrintable(why));
        x = std::make_unique<XServer>();
        QVERIFY2(x->start(why), qPrintable(why));

        {
            Program window;
            const QString id = startWindow(window);
            if (id.isEmpty())
                QFAIL(diagnosis(window, NotShown).constData());
            // The menu entry's StartupWMClass names this window's class (WM_CLASS: instance,
            // class).
            const XServer::Result wmClass = x->run(
                QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_CLASS")});
            const QRegularExpressionMatch names =
                QRegularExpression(QStringLiteral("\"([^\"]*)\", \"([^\"]*)\"")).match(wmClass.out);
            QVERIFY2(names.hasMatch(), qPrintable(wmClass.out));
            QCOMPARE(names.captured(2), entryValue(readAll(installed(QStringLiteral(
                                                       "/usr/share/applications/dodoraz.desktop"))),
                                                   QStringLiteral("StartupWMClass")));
            // The window shows the icon theme's pictures of window-icon sizes (xprop draws each as
            // "Icon (W x H):"; it reads all of them only when asked to).
            const XServer::Result icon =
                x->run(QStringLiteral("xprop"),
                       {QStringLiteral("-id"), id, QStringLiteral("-len"),
                        QStringLiteral("1000000"), QStringLiteral("_NET_WM_ICON")});
            std::vector<int> iconSizes;
            const QRegularExpression iconSize(QStringLiteral("Icon \\((\\d+) x \\d+\\):"));
            for (auto it = iconSize.globalMatch(icon.out); it.hasNext();)
                iconSizes.push_back(it.next().captured(1).toInt());
            std::sort(iconSizes.begin(), iconSizes.end());
            QCOMPARE(iconSizes, (std::vector<int>{16, 22, 24, 32, 48, 64}));
            // The MIDI service was there: the start showed no error box.
            QVERIFY(x->xdotool({QStringLiteral("search"), QStringLiteral("--name"),
                                QStringLiteral("^%1$").arg(BoxTitle)})
                        .out.isEmpty());

            // The scan-rate slider (second in the keyboard order) to its end.
            QCOMPARE(
                x->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}).exitCode,
                0);
            QCOMPARE(
                x->xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("End")})
                    .exitCode,
                0);
            if (const QString why = closeWindow(window, id); !why.isEmpty())
                QFAIL(diagnosis(window, why).constData());
        }
        // The values went to the user's own copy, owned by the user; nothing beside the program.
        const QByteArray stored = readAll(userSettings());
        QVERIFY2(stored.contains("\nScanrate=16383"), stored.constData());
        QCOMPARE(QFileInfo(userSettings()).owner(), user->name());
        QCOMPARE(QDir(installed(QStringLiteral("/usr/bin")))
                     .entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({QStringLiteral("dodoraz"), QStringLiteral("zavezudoz")}));

        // The next start shows them: closed unchanged, it writes the same bytes again.
        {
            Program window;
            const QString id = startWindow(window);
            if (id.isEmpty())
                QFAIL(diagnosis(window, NotShown).constData());
            if (const QString why = closeWindow(window, id); !why.isEmpty())
                QFAIL(diagnosis(window, why).constData());
        }
        QCOMPARE(readAll(userSettings()), stored);

        // dodoraz reads the same file, and names it.
        QProcess show;
        user->prepare(show, installed(QStringLiteral("/usr/bin/dodoraz")), {QStringLiteral("show")},
                      session());
        show.start();
        const Run shown = finish(show, 15000);
        QVERIFY2(shown.exitCode == 0, qPrintable(shown.err));
        const TDeviceSettings settings = ReadSettings(userSettings().toStdString());
        QCOMPARE(settings.Scanrate, MaxScanrate);
        QCOMPARE(shown.out.split(QLatin1Char('\n')).first(), hex(BuildConfigMessage(settings)));
        QVERIFY2(shown.out.contains(QStringLiteral("settings file: ") + userSettings() +
                                    QLatin1Char('\n')),
                 qPrintable(shown.out));
    }

    // Removing the package takes every file it brought.
    void removal() {
        const Run remove =
            run(QStringLiteral("dpkg"), dpkg({QStringLiteral("-r"), QStringLiteral("dodoraz")}));
        QVERIFY2(remove.exitCode == 0, qPrintable(remove.err));
        const Run left =
            run(QStringLiteral("find"), {installed(QStringLiteral("/usr")), QStringLiteral("-not"),
                                         QStringLiteral("-type"), QStringLiteral("d")});
        QCOMPARE(left.out, QString());
    }

    void cleanupTestCase() {
        x.reset();
        jack.reset();
        // The user's JACK clients keep their metadata in /dev/shm; it goes with the user.
        if (user && !user->uid().isEmpty())
            QDir(QStringLiteral("/dev/shm/jack_db-") + user->uid()).removeRecursively();
        user.reset();
        root.reset();
    }
};

QTEST_GUILESS_MAIN(TestPackageEndToEnd)
#include "tst_package_e2e.moc"
