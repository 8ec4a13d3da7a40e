/*
 * Runs copies of the built dodoraz as child processes and judges them by exit status, by both
 * output streams and by the bytes that arrive at the JACK receivers. initTestCase starts the
 * server and two receivers and lays out one temporary folder with the program copies, settings
 * files, links and a FIFO; the later tests share all of it, so their order matters and receivers
 * keep the messages of earlier tests. Most tests go through run(), while those that must act
 * during a wait hold their own QProcess. The error rows also check that no run touched or created
 * a settings file.
 */
#include "Version.h"
#include "config/ConfigMessage.h"
#include "midi/MidiOutput.h"
#include "midi/PortOperations.h"
#include "midi/rtmidi/RtMidiSystem.h"
#include "support/JackServer.h"
#include "support/MessageBytes.h"
#include "support/StoredSettings.h"
#include "support/VectorPortList.h"
#include "window/qt/PostToThread.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace {

// An exitCode of -1 stands for a run that crashed, did not start or overran its limit, so it can't
// be mistaken for one of the program's statuses 0 to 4.
struct Run {
    int exitCode;
    QString out;
    QString err;
};

// The text and the values must describe the same settings: the text is written to the files, and
// the values give the bytes expected at a receiver. Their port is entry 1, so a send without a
// port option goes to receiverA.
const QByteArray Stored = StoredSettingsText;
const TDeviceSettings StoredValues = StoredSettingsValues;

} // namespace

// The command-line companion against a private JACK server with jack_midi_dump receivers.
class TestCliEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<JackServer> jack;
    QTemporaryDir dir;
    QString exe;
    QString ini;
    // A second copy with no settings file beside it (the window has not stored any yet).
    QString bareExe;
    // This path must stay absent through the whole run, since errors() checks after each row that
    // nothing created it.
    QString bareIni;

    // The server's environment, with the per-user and the administrators' settings folders in
    // the test's folder.
    QProcessEnvironment environment() const {
        // Without the two folder settings the lookup could find settings of the account that runs
        // the tests, and the rows that export into those folders would aim at the real ones.
        QProcessEnvironment env = jack->environment();
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_CONFIG_DIRS", dir.filePath("admin"));
        return env;
    }

    // An empty env or program means the default, environment() or exe. The working directory is
    // the test's folder, which lets the error rows use relative names such as "hard.syx" or
    // "bare/../zavezudoz.INI".
    Run run(const QStringList& args, QProcessEnvironment env = {}, const QString& program = {}) {
        QProcess p;
        p.setProcessEnvironment(env.isEmpty() ? environment() : env);
        p.setWorkingDirectory(dir.path());
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(program.isEmpty() ? exe : program,
                args); // waitForFinished reads both pipes as they fill
        // False also comes back when the program could not be started; stuck() then does nothing,
        // and the run still counts as -1.
        if (!p.waitForFinished(30000)) {
            stuck(p);
            return {-1, {}, {}};
        }
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    // A dodoraz that overran its limit: where it and the server stand, whole, on stderr.
    void stuck(QProcess& p) {
        // The state is tested first because waitForFinished also returns false for a process that
        // had already ended, and there is nothing to trace or kill then. The backtrace has to be
        // taken before the kill, while the process still exists.
        if (p.state() == QProcess::Running) {
            const QByteArray text =
                Backtrace(p.processId(), QStringLiteral("dodoraz")) + jack->diagnosis();
            std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
            p.kill();
            p.waitForFinished(5000);
        }
    }

    // Sends and checks that exactly `expected` arrives at `receiver`.
    void sendArrives(const QStringList& args, const QString& receiver, const Bytes& expected) {
        // Receivers keep what earlier tests sent, so the new message is found by count. With 3
        // messages before, it waits for a fourth, requires exactly 4 and compares the last one.
        // The count must be taken before the run.
        const std::size_t before = jack->received(receiver).size();
        const Run r = run(QStringList{"send"} + args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // A successful send prints nothing at all, on either stream.
        QCOMPARE(r.out + r.err, QString());
        const auto got = jack->waitForMessages(before + 1, receiver);
        QCOMPARE(got.size(), before + 1);
        QCOMPARE(got.back(), expected);
    }

    // The entries of the manual page's EXIT STATUS by status, as the reader sees the words:
    // without the font macros, their spaces and the escaped hyphens.
    static std::map<int, QString> manualExitStatuses() {
        // An unreadable page gives an empty map, which the caller reports as a missing status.
        QFile page(DODORAZ_MAN_PAGE);
        if (!page.open(QIODevice::ReadOnly))
            return {};
        std::map<int, QString> entries;
        bool inSection = false;
        // Text of the section that comes before its first .TP is filed under -1, a status no row
        // asks for.
        int status = -1;
        bool statusNext = false;
        for (QString line : QString::fromUtf8(page.readAll()).split('\n')) {
            line.replace("\\-", "-");
            if (line.startsWith(".SH")) {
                // Any other heading ends the section, so the .TP entries of the page's other
                // sections are not taken for statuses.
                inSection = line == ".SH EXIT STATUS";
                continue;
            }
            if (!inSection)
                continue;
            if (line == ".TP") {
                // The line after .TP is the entry's tag, the status number itself. The lines after
                // that, up to the next .TP, are its description.
                statusNext = true;
                continue;
            }
            if (statusNext) {
                status = line.mid(3).toInt(); // ".B N"
                statusNext = false;
                continue;
            }
            QString words = line;
            if (line.startsWith(".B ")) // one font: the words as they are
                words = line.mid(3);
            else if (line.startsWith(".")) // alternating fonts: the words run together
                words = line.section(' ', 1).remove(' ');
            QString& entry = entries[status];
            // Puts the pieces together with single spaces, except where the reader sees none. An
            // entry that ends in "(" followed by ".BR ports ," has the words "ports," and becomes
            // "(ports,", with no space after the bracket.
            entry += (entry.isEmpty() || words.startsWith(',') || words.startsWith('.') ||
                              words.startsWith(';') || entry.endsWith('(')
                          ? ""
                          : " ") +
                     words;
        }
        return entries;
    }

    // The statuses of the --help overview ("Exit status: 0 done, 1 ..., 4 ...") by status.
    std::map<int, QString> helpExitStatuses() {
        const Run r = run({"--help"});
        QString text = r.out.section("Exit status: ", 1).section("\n\n", 0, 0);
        // The line breaks must go before the search: a status that the wrapping put at the start
        // of a line is then still preceded by a comma and a space, which is how it is found.
        text.replace('\n', ' ');
        std::map<int, QString> entries;
        for (int status = 0; status <= 4; ++status) {
            const QString from = QString::number(status) + " ";
            const QString to = ", " + QString::number(status + 1) + " ";
            if (!text.startsWith(from) && !text.contains(", " + from))
                continue;
            // The text "0 done, 1 ..." gives start 2 for status 0, just past "0 ", and end 6,
            // where ", 1 " begins, so the entry is the 4 letters "done". For a later status the 2
            // added to the index skips the comma and space.
            const qsizetype start =
                text.startsWith(from) ? from.size() : text.indexOf(", " + from) + 2 + from.size();
            const qsizetype end = text.indexOf(to, start);
            // When the next status isn't found, as after the last one, the entry takes the rest of
            // the text.
            entries[status] = text.mid(start, end < 0 ? -1 : end - start);
        }
        return entries;
    }

private slots:
    void initTestCase() {
        REQUIRE_JACK_TOOLS();
        jack = std::make_unique<JackServer>();
        QString why;
        QVERIFY2(jack->start(why), qPrintable(why));
        // Later tests count on receiverA being entry 1 and receiverB entry 2, after the virtual
        // output at entry 0.
        QVERIFY(jack->startReceiver("receiverA"));
        QVERIFY(jack->startReceiver("receiverB"));
        // Beside a settings file, as when installed next to the window program.
        exe = dir.filePath("dodoraz");
        // A copy, not the built program in its own folder, because the settings are looked for
        // beside the executable. QFile::copy keeps the permissions, so the copy can be run.
        QVERIFY(QFile::copy(DODORAZ_EXE, exe));
        ini = dir.filePath("zavezudoz.INI");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Stored);
        f.close();
        QVERIFY(QDir(dir.path()).mkdir("bare"));
        bareExe = dir.filePath("bare/dodoraz");
        bareIni = dir.filePath("bare/zavezudoz.INI");
        QVERIFY(QFile::copy(DODORAZ_EXE, bareExe));

        // Other names of the settings file, and things that are no settings file.
        QVERIFY(QFile::link(ini, dir.filePath("link.syx")));
        // Points to the test's folder itself, so linkdir/zavezudoz.INI is the settings file by
        // another path, with the link in the folder and not in the file name.
        QVERIFY(QFile::link(dir.path(), dir.filePath("linkdir")));
        // A hard link has no target to resolve: only comparing the identity of the two files shows
        // that hard.syx is the settings file.
        QVERIFY(::link(QFile::encodeName(ini).constData(),
                       QFile::encodeName(dir.filePath("hard.syx")).constData()) == 0);
        // Writing through this link would create the settings file of the bare copy. The link
        // after it leads in the same way to another letter case of that name.
        QVERIFY(QFile::link(bareIni, dir.filePath("bare/dangling.syx"))); // points nowhere yet
        QVERIFY(QFile::link(dir.filePath("bare/ZAVEZUDOZ.INI"), dir.filePath("bare/upper.syx")));
        // Both folders must exist, and match those in environment(), so that an export into them
        // is refused for its name and doesn't fail for want of a folder.
        QVERIFY(QDir(dir.path()).mkpath("config/zavezudoz"));
        QVERIFY(QDir(dir.path()).mkpath("admin/zavezudoz"));
        // Same contents as the settings file but a name the lookup doesn't look for, so it is
        // protected only in a run that names it with --settings.
        QFile named(dir.filePath("named.ini"));
        QVERIFY(named.open(QIODevice::WriteOnly));
        named.write(Stored);
        named.close();
        // Nothing ever opens the other end. An ordinary open of such a FIFO blocks, so a program
        // that didn't take care would hang here until run() gives up.
        QVERIFY(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0);
    }

    void portsAsTheWindowNumbersThem() {
        const Run r = run({"ports"});
        QCOMPARE(r.exitCode, 0);
        // Builds the list a second time in this process, from the components the window uses, and
        // expects the program to print the same entries in the same order. The program has ended
        // by then, so the two clients aren't open together.
        const std::unique_ptr<MidiSystem> ownedSystem =
            OpenRtMidiSystem("dodoraz-e2e", RtMidiSystem::Service::Jack);
        MidiSystem& system = *ownedSystem;
        TMidiOutput output(system, PostToThread(QCoreApplication::instance()));
        VectorPortList window;
        ListPorts(output, window);
        QString expected;
        for (std::size_t i = 0; i < window.entries.size(); ++i)
            expected +=
                QString::number(i) + "\t" + QString::fromStdString(window.entries[i]) + "\n";
        QCOMPARE(r.out, expected);
        QVERIFY(r.out.startsWith("0\t"));
        QVERIFY(r.out.contains("\treceiverA:input\n"));
    }

    void showPrintsMessageAndTiming() {
        const Run r = run({"show"});
        QCOMPARE(r.exitCode, 0);
        // Compares the whole output, so an extra line fails as well. The last line names the file
        // the values came from.
        QCOMPARE(r.out, QString(ShownForStored) + "settings file: " + ini + "\n");
    }

    void sendWithStoredSettings() { sendArrives({}, "receiverA", bytesOf(StoredValues)); }

    // Takes values at the ends of their ranges and both ways of writing an option, with "=" and
    // with a space. Channels count from 1 on the command line and from 0 in the settings, so
    // --channel 16 becomes 15. The port isn't given and stays the stored entry 1.
    void sendWithOverrides() {
        sendArrives({"--mode", "0", "--scanrate=1", "--curve", "8", "--channel", "16", "--pot1",
                     "127", "--pot2", "0", "--pot3", "64"},
                    "receiverA", bytesOf(TDeviceSettings{1, 0, 1, 8, 15, 127, 0, 64}));
    }

    void sendByIndexAndByName() {
        sendArrives({"--port", "2"}, "receiverB", bytesOf(StoredValues));
        sendArrives({"--port-name", "receiverB:input"}, "receiverB", bytesOf(StoredValues));
        // Any part of a port's name will do, in any letter case: "CEIVERa" fits receiverA:input
        // but not receiverB:input.
        sendArrives({"--port-name", "CEIVERa"}, "receiverA", bytesOf(StoredValues));
    }

    void sendWithAnotherSettingsFile() {
        const QString other = dir.filePath("other.ini");
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Settings]\nMIDI Channel=9\n");
        f.close();
        // Keys missing from the file take the built-in defaults, not the values of the file beside
        // the program: mode 0, scan rate 1, curve 0 and controllers 7, 8 and 9. The channel in the
        // file counts from 0 already, so 9 stays 9.
        sendArrives({"--settings", other, "--port", "1"}, "receiverA",
                    bytesOf(TDeviceSettings{1, 0, 1, 0, 9, 7, 8, 9}));
    }

    void waitsForALatePort() {
        QProcess late;
        late.setProcessEnvironment(jack->environment());
        late.start(exe, {"send", "--port-name", "latecomer", "--wait-for-port", "20"});
        QVERIFY(late.waitForStarted());
        // Long enough for a program that didn't wait to have failed and ended, which the next line
        // would show.
        QTest::qWait(1000);
        QCOMPARE(late.state(), QProcess::Running); // still waiting
        QVERIFY(jack->startReceiver("latecomer"));
        if (!late.waitForFinished(20000))
            stuck(late);
        QCOMPARE(late.state(), QProcess::NotRunning);
        QCOMPARE(late.exitCode(), 0);
        const auto got = jack->waitForMessages(1, "latecomer");
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], bytesOf(StoredValues));
    }

    // A boot script that starts before the MIDI service: --wait-for-port waits for the service
    // too, and sends once the port is there.
    void waitsForTheMidiService() {
        // The receivers go down with the server. The program is started while there is no service
        // at all, so it has to get past that failure first and then past the missing port.
        jack->stop();
        QProcess late;
        late.setProcessEnvironment(jack->environment());
        late.setStandardInputFile(QProcess::nullDevice());
        late.start(exe, {"send", "--port-name", "receiverA", "--wait-for-port", "30"});
        QVERIFY(late.waitForStarted());
        QTest::qWait(1500);
        QCOMPARE(late.state(), QProcess::Running); // still waiting, not "No MIDI service"
        QString why;
        QVERIFY2(jack->restart(why), qPrintable(why));
        // Both receivers are started again, as the tests that follow need them. The full name
        // receiverA is looked for, so receiverB appearing in the meantime can't make the choice
        // ambiguous.
        QVERIFY(jack->startReceiver("receiverA"));
        QVERIFY(jack->startReceiver("receiverB"));
        if (!late.waitForFinished(30000))
            stuck(late);
        QCOMPARE(late.state(), QProcess::NotRunning);
        QVERIFY2(late.exitCode() == 0, late.readAllStandardError().constData());
        // Counted from one, not from an earlier count: this receiver was just started and has
        // received nothing before.
        const auto got = jack->waitForMessages(1, "receiverA");
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], bytesOf(StoredValues));
    }

    // Entry 0, our own virtual output, with --wait-for-port: sends once something is connected.
    void waitsForAConnectionToTheVirtualPort() {
        const std::size_t before = jack->received("receiverB").size();
        QProcess late;
        late.setProcessEnvironment(jack->environment());
        late.setStandardInputFile(QProcess::nullDevice());
        late.start(exe, {"send", "--port", "0", "--wait-for-port", "20"});
        QVERIFY(late.waitForStarted());
        // The output exists only while the program runs, so the connection can't be made until the
        // server knows the port.
        QVERIFY(jack->waitForPort("dodoraz-cli:virtual output"));
        QTest::qWait(500);
        QCOMPARE(late.state(), QProcess::Running); // nothing connected yet
        // dodoraz sends and closes its port as soon as it sees the connection: no waiting here.
        QVERIFY(jack->connect("dodoraz-cli:virtual output", "receiverB:input", false));
        if (!late.waitForFinished(20000))
            stuck(late);
        QCOMPARE(late.state(), QProcess::NotRunning);
        QVERIFY2(late.exitCode() == 0, late.readAllStandardError().constData());
        const auto got = jack->waitForMessages(before + 1, "receiverB");
        QCOMPARE(got.size(), before + 1);
        QCOMPARE(got.back(), bytesOf(StoredValues));
    }

    void exportWritesSyx() {
        const QString syx = dir.filePath("device.syx");
        const Run r = run({"export", syx, "--channel", "2"});
        QCOMPARE(r.exitCode, 0);
        QFile f(syx);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        Bytes got;
        for (char c : data)
            got.push_back(static_cast<unsigned char>(c));
        // Only the channel differs from the stored values, 2 on the command line being 1 here. The
        // file holds the same bytes that a send would deliver, with no header or line end.
        QCOMPARE(got, bytesOf(TDeviceSettings{1, 2, 11103, 5, 1, 20, 21, 22})); // 17 raw bytes only
    }

    void helpForEveryCommand_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("overview") << QStringList{"--help"};
        QTest::newRow("ports") << QStringList{"ports", "--help"};
        QTest::newRow("show") << QStringList{"show", "--help"};
        QTest::newRow("send") << QStringList{"send", "--help"};
        QTest::newRow("export") << QStringList{"export", "-h"};
    }
    void helpForEveryCommand() {
        QFETCH(QStringList, args);
        const Run r = run(args);
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith("dodoraz - ") || r.out.startsWith("Usage: dodoraz " + args[0]));
        // Leaves out the first letter so that "Example", "Examples" and "example" all fit.
        QVERIFY(r.out.contains("xample"));
    }

    void version() {
        const Run r = run({"--version"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.split('\n').first(), QStringLiteral("dodoraz " DODORAZ_VERSION));
        QCOMPARE(r.err, QString());
    }

    // Every failure exits non-zero with its reason on stderr; nothing is clamped, and nothing
    // writes the settings file. bare runs the copy without a settings file beside it; oneLine:
    // the reason is one line (those that list the ports have more).
    void errors_data() {
        // The columns are in another order than the parameters of the row function, which lets
        // bare and oneLine have defaults. The values it streams must follow the order of the
        // columns.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("bare");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("oneLine");
        const auto row = [](const char* name, const QStringList& args, int exitCode,
                            const QString& message, bool bare = false, bool oneLine = true) {
            QTest::newRow(name) << args << bare << exitCode << message << oneLine;
        };
        row("mode range", {"send", "--mode", "3"}, 2, "--mode takes a whole number from 0 to 2");
        // One past the end: 16383 is the largest number that fits in 14 bits, the two 7-bit data
        // bytes of a MIDI message.
        row("scanrate range", {"show", "--scanrate", "16384"}, 2,
            "--scanrate takes a whole number from 0 to 16383");
        row("curve range", {"show", "--curve=-1"}, 2, "--curve takes a whole number from 0 to 8");
        row("channel range", {"send", "--channel", "0"}, 2,
            "--channel takes a whole number from 1 to 16");
        row("pot range", {"export", "x.syx", "--pot3", "128"}, 2,
            "--pot3 takes a whole number from 0 to 127");
        row("not a number", {"show", "--pot1", "7a"}, 2, "--pot1 takes a whole number");
        // Numbers are plain decimal digits only.
        row("minus zero", {"show", "--pot1", "-0"}, 2, "--pot1 takes a whole number");
        row("plus sign", {"show", "--pot1", "+5"}, 2, "--pot1 takes a whole number");
        row("leading space", {"show", "--pot1", " 5"}, 2, "--pot1 takes a whole number");
        row("trailing space", {"show", "--pot1", "5 "}, 2, "--pot1 takes a whole number");
        row("hexadecimal", {"show", "--pot1", "0x5"}, 2, "--pot1 takes a whole number");
        row("empty number", {"show", "--pot1="}, 2, "--pot1 takes a whole number");
        // Larger than a 32-bit int can hold, so it must be refused as out of range and not wrap
        // round to some other number.
        row("beyond int", {"show", "--scanrate", "99999999999"}, 2,
            "--scanrate takes a whole number from 0 to 16383");
        row("missing value", {"send", "--port"}, 2, "--port needs a value");
        row("unknown option", {"show", "--colour"}, 2, "unknown option --colour");
        row("version after a command", {"show", "--version"}, 2, "unknown option --version");
        row("unknown command", {"play"}, 2, "there is no command \"play\"");
        row("export without file", {"export"}, 2, "export takes one file name");
        row("two port choices", {"send", "--port", "1", "--port-name", "r"}, 2,
            "give --port or --port-name, not both");
        // Commands that take no options refuse them, rather than leave them unused.
        row("ports with a value", {"ports", "--channel", "5"}, 2,
            "ports takes no --channel (it takes no options)");
        row("ports with a settings file", {"ports", "--settings", ini}, 2,
            "ports takes no --settings (it takes no options)");
        row("ports with a port name", {"ports", "--port-name=receiver"}, 2,
            "ports takes no --port-name (it takes no options)");
        row("help with a value", {"help", "send", "--pot2", "5"}, 2, "help takes no --pot2");
        row("--help with a value", {"--help", "--mode", "1"}, 2, "--help takes no --mode");
        row("--version with a value", {"--version", "--channel", "5"}, 2,
            "--version takes no --channel");
        // The settings file must be a regular file that can be read.
        row("missing settings file", {"show", "--settings", "/nonexistent/zavezudoz.INI"}, 2,
            "the settings file /nonexistent/zavezudoz.INI does not exist");
        row("settings a directory", {"show", "--settings", "/tmp"}, 2,
            "the settings file /tmp is a directory");
        // Reading this device would never come to an end, so the kind of file has to be checked
        // before its contents are read.
        row("settings /dev/zero", {"show", "--settings", "/dev/zero"}, 2,
            "the settings file /dev/zero is not a regular file");
        // This one passes for a regular file and fails only when read, so the check of its kind
        // alone would not catch it.
        row("settings /proc/self/mem", {"send", "--settings", "/proc/self/mem"}, 2,
            "the settings file /proc/self/mem cannot be read");
        row("settings a FIFO", {"show", "--settings", dir.filePath("fifo")}, 2,
            "the settings file " + dir.filePath("fifo") + " is not a regular file");
        // Longer than Linux allows for a path or a single name. The same system error gives status
        // 2 for a file to be read and 4 for a file to be written.
        const QString longPath = "/tmp/" + QString(5000, 'n');
        row("settings path too long", {"show", "--settings", longPath}, 2,
            "the settings file " + longPath + " cannot be read: File name too long");
        row("export path too long", {"export", longPath}, 4,
            "cannot write " + longPath + ": File name too long");
        row("unwritable export", {"export", "/proc/device.syx"}, 4,
            "cannot write /proc/device.syx");
        // The system's answer when a FIFO without a reader is opened for writing without blocking.
        row("export into a FIFO nobody reads", {"export", dir.filePath("fifo")}, 4,
            "cannot write " + dir.filePath("fifo") + ": No such device or address");
        // Never onto the settings file, by whatever name.
        const QString refusal = "it is the settings file ";
        row("export onto the settings file", {"export", ini}, 2, refusal);
        row("export onto it by a relative path", {"export", "zavezudoz.INI"}, 2, refusal);
        row("export onto it through ..", {"export", "bare/../zavezudoz.INI"}, 2, refusal);
        row("export onto it by a hard link", {"export", "hard.syx"}, 2, refusal);
        row("export onto it by a symbolic link", {"export", "link.syx"}, 2, refusal);
        row("export onto it in a linked folder", {"export", "linkdir/zavezudoz.INI"}, 2, refusal);
        // The file is off limits here only because --settings names it in the same command.
        row("export onto the named settings file",
            {"export", "named.ini", "--settings", "named.ini"}, 2, refusal);
        // The file is read by its hard link and written through the linked folder. The two paths
        // have nothing in common, yet they are one file.
        row("export onto the file read, named otherwise",
            {"export", "linkdir/zavezudoz.INI", "--settings", "hard.syx"}, 2, refusal);
        // Run with the bare copy, whose settings file doesn't exist yet, so there is no file to
        // compare with: the refusal has to follow the link to the name it would create. The paths
        // still start with "bare/", as the working directory stays the test's folder.
        row("export creating it through a link", {"export", "bare/dangling.syx"}, 2, refusal, true);
        // Nor under a name that the settings lookup would take from then on, in any letter case.
        const QString taken = "the window would take it for its settings file";
        row("export onto the name in capitals", {"export", "bare/ZAVEZUDOZ.INI"}, 2, taken, true);
        row("export onto the name in small letters", {"export", "bare/zavezudoz.ini"}, 2, taken,
            true);
        row("export onto another letter case in a linked folder",
            {"export", "linkdir/bare/Zavezudoz.Ini"}, 2, taken, true);
        row("export creating another letter case through a link", {"export", "bare/upper.syx"}, 2,
            taken, true);
        row("export beside the settings file, in another letter case", {"export", "ZAVEZUDOZ.INI"},
            2, taken);
        row("export into the per-user folder",
            {"export", dir.filePath("config/zavezudoz/Zavezudoz.INI")}, 2, taken);
        row("export into an administrators' folder",
            {"export", dir.filePath("admin/zavezudoz/zavezudoz.INI")}, 2, taken);
        // Ports.
        row("no such port name", {"send", "--port-name", "nothing"}, 3,
            "no MIDI port matches \"nothing\"; the ports are:\n0\t", false, false);
        row("ambiguous port name", {"send", "--port-name", "receiver"}, 3,
            "more than one MIDI port matches", false, false);
        row("no such port index", {"send", "--port", "99"}, 3, "there is no MIDI port 99", false,
            false);
        const QString unconnected = "nothing is connected to entry 0, dodoraz's own virtual "
                                    "output; choose the device's port with --port or --port-name";
        row("virtual port unconnected", {"send", "--port", "0"}, 3, unconnected);
        // Without a settings file and without --port the choice falls on entry 0, so the bare copy
        // gets the same message as an explicit --port 0.
        row("virtual port stored, unconnected", {"send"}, 3, unconnected, true);
        // The message ends with its line end and oneLine is set, so nothing may follow it. It also
        // shows the singular "1 second".
        row("virtual port unconnected while waited for",
            {"send", "--port", "0", "--wait-for-port", "1"}, 3,
            "nothing was connected to entry 0, dodoraz's own virtual output, within 1 second "
            "(--wait-for-port 1); while dodoraz waits, connect \"dodoraz-cli:virtual output\" "
            "to the device's MIDI input in a patchbay, or choose the device's port with --port "
            "or --port-name\n");
    }
    void errors() {
        QFETCH(QStringList, args);
        QFETCH(bool, bare);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(bool, oneLine);
        const Run r = run(args, {}, bare ? bareExe : exe);
        QVERIFY2(r.exitCode == exitCode,
                 qPrintable(QString("exit %1: %2").arg(r.exitCode).arg(r.err)));
        QVERIFY2(r.err.startsWith("dodoraz: ") && r.err.contains(message), qPrintable(r.err));
        if (oneLine)
            QVERIFY2(r.err.count('\n') == 1 && r.err.endsWith('\n'), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        // Compared after every row, also those that have nothing to do with export, so the row
        // that did the damage is the one that fails.
        for (const QString& settings : {ini, dir.filePath("named.ini")}) {
            QFile f(settings);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), Stored);
        }
        QVERIFY(!QFileInfo::exists(bareIni));
        // A program that replaced the link with a file of its own would leave the settings file
        // absent and still have written; this catches it.
        QVERIFY(QFileInfo(dir.filePath("bare/dangling.syx")).isSymLink());
        // No other name of the settings file in any folder the lookup looks into.
        const std::map<QString, QStringList> named{{"", {"zavezudoz.INI"}},
                                                   {"bare", {}},
                                                   {"config/zavezudoz", {}},
                                                   {"admin/zavezudoz", {}}};
        for (const auto& [folder, names] : named) {
            // Hidden and system entries are asked for too, so that dangling links and special
            // files are not passed over.
            const QStringList all = QDir(dir.filePath(folder))
                                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot);
            QStringList settingsNames;
            for (const QString& name : all)
                if (name.compare("zavezudoz.ini", Qt::CaseInsensitive) == 0)
                    settingsNames << name;
            QCOMPARE(settingsNames, names);
        }
    }

    // A name that fits several ports: those ports with their indexes, as `ports` numbers them,
    // and how to pick one.
    void severalPortsFitTheName() {
        const Run ports = run({"ports"});
        QCOMPARE(ports.exitCode, 0);
        QString fitting;
        // Takes the expected lines from the program's own port list, so the test doesn't depend on
        // the numbers. The index before the tab is left out of the comparison with the name.
        for (const QString& line : ports.out.split('\n', Qt::SkipEmptyParts))
            if (line.section('\t', 1).contains("receiver", Qt::CaseInsensitive))
                fitting += line + "\n";
        // Guards the expectation itself: with fewer fitting ports the message below would be about
        // something else.
        QCOMPARE(fitting.count('\n'), 2); // receiverA and receiverB
        const Run r = run({"send", "--port-name", "receiver"});
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.err, "dodoraz: more than one MIDI port matches \"receiver\"; give --port INDEX "
                        "or a longer part of the name:\n" +
                            fitting);
        QCOMPARE(r.out, QString());
    }

    // Each exit status that the program gives is told, with its cause, in the manual page's
    // EXIT STATUS and in the overview of --help. server: the JACK server looked for, when not
    // the test's own.
    void exitStatusesAsDocumented_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("inManual");
        QTest::addColumn<QString>("inHelp");
        const auto row = [](const char* name, const QStringList& args, int exitCode,
                            const QString& inManual, const QString& inHelp,
                            const QString& server = {}) {
            QTest::newRow(name) << args << server << exitCode << inManual << inHelp;
        };
        row("done", {"show"}, 0, "done", "done");
        row("help", {"send", "--help"}, 0, "also for --help and --version", "done");
        // A server name that nothing runs under makes the service missing for this one run, while
        // the test's own server stays up for the others.
        row("no MIDI service", {"ports"}, 1, "no MIDI service", "MIDI failure",
            "dodoraz-test-absent");
        row("a value out of range", {"show", "--mode", "3"}, 2, "a value out of its range",
            "wrong command line");
        row("an option the command does not take", {"ports", "--channel", "5"}, 2,
            "an option that the command does not take (ports, --help and --version take none",
            "wrong command line");
        row("an unreadable settings file", {"show", "--settings", "/dev/zero"}, 2,
            "a settings file that is not a readable regular file", "unreadable settings file");
        row("an export onto the settings file", {"export", ini}, 2,
            "an export onto the settings file", "an export onto it");
        row("no such port", {"send", "--port", "99"}, 3, "no entry of that index", "no such port");
        row("no port of that name", {"send", "--port-name", "nothing"}, 3,
            "no port that fits the name", "no such port");
        row("a name that fits several", {"send", "--port-name", "receiver"}, 3,
            "a name that fits several ports", "a name that fits several");
        row("entry 0 unconnected", {"send", "--port", "0"}, 3,
            "Entry 0, the utility's own virtual output, with nothing connected to it",
            "nothing connected to the virtual output");
        row("entry 0 unconnected while waited for", {"send", "--port", "0", "--wait-for-port", "1"},
            3, "with nothing connected to it, also after --wait-for-port has run out",
            "nothing connected to the virtual output");
        row("a .syx file not written", {"export", "/proc/device.syx"}, 4,
            "the .syx file could not be written", "file not written");
    }
    void exitStatusesAsDocumented() {
        QFETCH(QStringList, args);
        QFETCH(QString, server);
        QFETCH(int, exitCode);
        QFETCH(QString, inManual);
        QFETCH(QString, inHelp);
        QProcessEnvironment env = environment();
        if (!server.isEmpty())
            env.insert("JACK_DEFAULT_SERVER", server);
        const Run r = run(args, env);
        QVERIFY2(r.exitCode == exitCode,
                 qPrintable(QString("exit %1: %2").arg(r.exitCode).arg(r.err)));

        const std::map<int, QString> manual = manualExitStatuses();
        // Checked before at(), which would throw for a status the page doesn't list and end the
        // whole test program.
        QVERIFY(manual.count(exitCode));
        QVERIFY2(manual.at(exitCode).contains(inManual), qPrintable(manual.at(exitCode)));
        const std::map<int, QString> help = helpExitStatuses();
        QVERIFY(help.count(exitCode));
        QVERIFY2(help.at(exitCode).contains(inHelp), qPrintable(help.at(exitCode)));
    }

    // No ALSA sequencer here, and no JACK server of the name looked for (JACK_DEFAULT_SERVER,
    // else "default"): one line that names the server and the variable. unset: no variable at all.
    void noMidiServiceFails_data() {
        QTest::addColumn<bool>("unset");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("named");
        QTest::newRow("a misspelt name") << false << "dodoraz-test-absent"
                                         << "dodoraz-test-absent";
        QTest::newRow("unset") << true << QString() << "default";
        // A name of 44 characters is shown as its first 19 and three dots, so the "-end" must not
        // appear.
        QTest::newRow("a long name, cut")
            << false << QString(40, 'n') + "-end" << QString(19, 'n') + "...";
        // The line end is shown as a question mark, which keeps the message on one line.
        QTest::newRow("a line end in it") << false << "two\nlines"
                                          << "two?lines";
    }
    void noMidiServiceFails() {
        QFETCH(bool, unset);
        QFETCH(QString, server);
        QFETCH(QString, named);
        QProcessEnvironment env = environment();
        if (unset)
            env.remove("JACK_DEFAULT_SERVER");
        else
            env.insert("JACK_DEFAULT_SERVER", server);
        const QString expected = "dodoraz: No MIDI service: plug in the device, or start PipeWire "
                                 "or the JACK server \"" +
                                 named + "\" (JACK_DEFAULT_SERVER)\n";
        // Both commands must give the same single line, though only one of them was going to send.
        for (const QStringList& args : {QStringList{"send", "--port", "0"}, QStringList{"ports"}}) {
            const Run r = run(args, env);
            QCOMPARE(r.exitCode, 1);
            QCOMPARE(r.err, expected);
            QCOMPARE(r.out, QString());
        }
    }

    // Stands after the other tests because Qt Test runs the slots in the order of their
    // declaration: it sees the file as all the runs before have left it.
    void neverWritesTheSettingsFile() {
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), Stored);
    }

    // Members are destroyed in reverse order, so without this the server, declared first, would
    // outlive the temporary folder.
    void cleanupTestCase() { jack.reset(); }
};

// Makes a QCoreApplication only, so no display is needed; portsAsTheWindowNumbersThem needs that
// object for its posted tasks. The class is declared in a .cpp file, which is why its moc output
// has to be included below.
QTEST_GUILESS_MAIN(TestCliEndToEnd)
#include "tst_cli_e2e.moc"
