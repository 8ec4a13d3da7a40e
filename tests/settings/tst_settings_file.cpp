#include "settings/EIniFileException.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TDeviceSettings)

namespace {

// Replaces a file's bytes; the test stops when it cannot.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// Permission bits of a file (not following links).
int mode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

QString writeError(const QString& path, const TDeviceSettings& s) {
    try {
        WriteSettings(fsPath(path), s);
    } catch (const EIniFileException& e) {
        return QString::fromStdString(e.message());
    }
    return {};
}

// Fills the eight values into a file template whose placeholders are %1..%8, in key order.
QByteArray fill(QByteArray templ, const TDeviceSettings& s) {
    const int values[] = {s.PortIndex,   s.ScanMatrixType, s.Scanrate,       s.ResponseCurve,
                          s.MidiChannel, s.Pot1Controller, s.Pot2Controller, s.Pot3Controller};
    for (int i = 8; i >= 1; --i)
        templ.replace("%" + QByteArray::number(i), QByteArray::number(values[i - 1]));
    return templ;
}

const QByteArray TenLines = "[MIDI I/O]\n"
                            "MIDIOutIDX=0\n"
                            "[Settings]\n"
                            "Scanmatrix Type=0\n"
                            "Scanrate=1\n"
                            "Response Curve=0\n"
                            "MIDI Channel=0\n"
                            "Pot1 Controller=7\n"
                            "Pot2 Controller=8\n"
                            "Pot3 Controller=9\n";

// A file a user has edited: comments, blank lines, other sections and keys, odd spacing and case.
const QByteArray Rich = "; dodoraz settings, edited by hand\n"
                        "\n"
                        "[Window]\n"
                        "Left=10\n"
                        "Scanrate=999\n"
                        "\n"
                        "[midi i/o]\n"
                        "  midioutidx = %1\n"
                        "Other Key=keep me\n"
                        "\n"
                        "[ Settings ]\n"
                        "Scanmatrix Type=%2\n"
                        "SCANRATE=%3\n"
                        ";Response Curve=5\n"
                        "Response Curve=%4\n"
                        "MIDI Channel=%5\n"
                        "Pot1 Controller=%6\n"
                        "Pot2 Controller=%7\n"
                        "Pot3 Controller=%8\n"
                        "Extra=\"quoted\"\n"
                        "\n"
                        "[Settings]\n"
                        "Scanrate=4444\n"
                        "[Tail]\n"
                        "no equals sign here\n"
                        "x=1";

const TDeviceSettings Varied{2, 1, 16000, 8, 15, 127, 0, 64};

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path;

private slots:
    void init() {
        QVERIFY(dir.isValid());
        path = dir.filePath("zavezudoz.INI");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
        QDir(path).removeRecursively();
    }

    void pathBesideExecutable() {
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        const QString old = QDir::currentPath();
        QDir::setCurrent(QDir::rootPath());
        const QString got = QString::fromStdString(LocateSettings().read.string());
        QDir::setCurrent(old);
        QCOMPARE(got, QFileInfo(exe).absolutePath() + "/zavezudoz.INI");
    }

    void noFileGivesDefaults() {
        QCOMPARE(ReadSettings(fsPath(path)), TDeviceSettings{});
        QVERIFY(!QFile::exists(path)); // reading never creates the file
    }

    void newFileHasTenLines() {
        WriteSettings(fsPath(path), TDeviceSettings{});
        QCOMPARE(readBytes(path), TenLines);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(mode(path), int(0666 & ~mask));
    }

    void roundTrip_data() {
        QTest::addColumn<TDeviceSettings>("settings");
        QTest::newRow("defaults") << TDeviceSettings{};
        QTest::newRow("varied") << Varied;
        QTest::newRow("no selections") << TDeviceSettings{-1, -1, 0, -1, -1, -1, -1, -1};
        QTest::newRow("extremes") << TDeviceSettings{2147483647, -2147483647 - 1, 16383, 0, 0, 0, 0,
                                                     0};
    }
    void roundTrip() {
        QFETCH(TDeviceSettings, settings);
        WriteSettings(fsPath(path), settings);
        QCOMPARE(ReadSettings(fsPath(path)), settings);
    }

    // Only the eight values change, however often the file is written.
    void otherContentSurvivesWrites() {
        const TDeviceSettings start{3, 2, 100, 4, 5, 6, 7, 8};
        writeFile(path, fill(Rich, start));
        QCOMPARE(ReadSettings(fsPath(path)), start);
        for (const TDeviceSettings& s :
             {Varied, TDeviceSettings{}, start, TDeviceSettings{-1, -1, 0, -1, -1, -1, -1, -1}}) {
            WriteSettings(fsPath(path), s);
            QCOMPARE(readBytes(path), fill(Rich, s));
            QCOMPARE(ReadSettings(fsPath(path)), s);
        }
    }

    // A file from another system: byte-order mark, CRLF line ends, blanks around names and values.
    void crlfFileStaysCrlf() {
        QByteArray text =
            "\xEF\xBB\xBF[MIDI I/O]\r\nMIDIOutIDX = %1 \r\n\r\n[Settings]\r\n"
            "Scanmatrix Type=%2\r\nScanrate=%3\r\nResponse Curve=%4\r\nMIDI Channel=%5\r\n"
            "Pot1 Controller=%6\r\nPot2 Controller=%7\r\nPot3 Controller=%8\r\n";
        writeFile(path, fill(text, Varied));
        QCOMPARE(ReadSettings(fsPath(path)), Varied);
        WriteSettings(fsPath(path), TDeviceSettings{});
        const QByteArray after = readBytes(path);
        QCOMPARE(after, fill(QByteArray(text).replace(" %1 ", " %1"), TDeviceSettings{}));
        QCOMPARE(after.count("\r\n"), after.count('\n'));
    }

    void loneCrLineEnds() {
        writeFile(path, "[Settings]\rScanrate=77\rMIDI Channel=3\r");
        TDeviceSettings expected;
        expected.Scanrate = 77;
        expected.MidiChannel = 3;
        QCOMPARE(ReadSettings(fsPath(path)), expected);
        WriteSettings(fsPath(path), expected);
        QVERIFY(!readBytes(path).contains('\n'));
        QCOMPARE(ReadSettings(fsPath(path)), expected);
    }

    void partialFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<TDeviceSettings>("expected");
        const TDeviceSettings d;
        QTest::newRow("empty file") << QByteArray() << d;
        QTest::newRow("only MIDI I/O")
            << QByteArray("[MIDI I/O]\nMIDIOutIDX=3\n") << TDeviceSettings{3, 0, 1, 0, 0, 7, 8, 9};
        QTest::newRow("Settings without Scanrate")
            << QByteArray("[Settings]\nScanmatrix Type=2\nMIDI Channel=4\n")
            << TDeviceSettings{0, 2, 1, 0, 4, 7, 8, 9};
        QTest::newRow("empty value") << QByteArray("[Settings]\nScanrate=\nPot1 Controller=20\n")
                                     << TDeviceSettings{0, 0, 1, 0, 0, 20, 8, 9};
        QTest::newRow("bad value in one key")
            << QByteArray("[Settings]\nScanrate=12a\nPot2 Controller=$10\nPot3 Controller=1.5\n")
            << TDeviceSettings{0, 0, 1, 0, 0, 7, 16, 9};
        QTest::newRow("key before any section") << QByteArray("Scanrate=5\n[Settings]\n") << d;
        QTest::newRow("key in another section") << QByteArray("[Other]\nScanrate=5\n") << d;
        QTest::newRow("first duplicate counts")
            << QByteArray(
                   "[Settings]\nScanrate=5\nscanrate=6\n[settings]\nScanrate=7\nMIDI Channel=9\n")
            << TDeviceSettings{0, 0, 5, 0, 0, 7, 8, 9};
        QTest::newRow("out-of-range values are kept")
            << QByteArray("[Settings]\nScanrate=99999\nMIDI Channel=16\n")
            << TDeviceSettings{0, 0, 99999, 0, 16, 7, 8, 9};
        QTest::newRow("binary garbage") << QByteArray("\x00\xff[\x01=\x02\n\n=\n[\n]", 14) << d;
    }
    void partialFiles() {
        QFETCH(QByteArray, text);
        QFETCH(TDeviceSettings, expected);
        writeFile(path, text);
        QCOMPARE(ReadSettings(fsPath(path)), expected);
    }

    // Missing keys go after the last key line of their section, a missing section at the end.
    void missingKeysAndSections() {
        writeFile(path,
                  "[Settings]\nScanrate=5\nPot2 Controller=1\n\n; end of settings\n[Other]\na=b");
        WriteSettings(fsPath(path), Varied);
        QCOMPARE(readBytes(path),
                 QByteArray("[Settings]\nScanrate=16000\nPot2 Controller=0\n"
                            "Scanmatrix Type=1\nResponse Curve=8\nMIDI Channel=15\n"
                            "Pot1 Controller=127\nPot3 Controller=64\n"
                            "\n; end of settings\n[Other]\na=b\n"
                            "[MIDI I/O]\nMIDIOutIDX=2\n"));
    }

    // A key added after a line ending in a lone CR must not join a following LF into a CRLF.
    void mixedLineEndsStayApart() {
        writeFile(path, "x\r[Settings]\nkeep=1\n\nlast\n");
        WriteSettings(fsPath(path), TDeviceSettings{});
        const QByteArray after = readBytes(path);
        QVERIFY(after.startsWith("x\r[Settings]\nkeep=1\nScanmatrix Type=0\n"));
        QVERIFY(after.contains("Pot3 Controller=9\n\nlast\n[MIDI I/O]\nMIDIOutIDX=0\n"));
        WriteSettings(fsPath(path), TDeviceSettings{});
        QCOMPARE(readBytes(path), after);
    }

    void sectionWithoutKeys() {
        writeFile(path, "[MIDI I/O]\n\n[Settings]\n");
        WriteSettings(fsPath(path), TDeviceSettings{});
        QCOMPARE(
            readBytes(path),
            QByteArray("[MIDI I/O]\nMIDIOutIDX=0\n\n[Settings]\nScanmatrix Type=0\nScanrate=1\n"
                       "Response Curve=0\nMIDI Channel=0\nPot1 Controller=7\n"
                       "Pot2 Controller=8\nPot3 Controller=9\n"));
    }

    void duplicatesWriteTheFirst() {
        writeFile(path, "[Settings]\nScanrate=5\nScanrate=6\n[Settings]\nScanrate=7\n");
        IniFile ini(fsPath(path));
        ini.WriteString("settings", "SCANRATE", "8");
        ini.UpdateFile();
        QCOMPARE(readBytes(path),
                 QByteArray("[Settings]\nScanrate=8\nScanrate=6\n[Settings]\nScanrate=7\n"));
    }

    void readOnlyFileIsLeftAlone() {
        const QByteArray old = fill(Rich, TDeviceSettings{});
        writeFile(path, old);
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(writeError(path, Varied), "Unable to write to " + path);
        QCOMPARE(readBytes(path), old);
        QCOMPARE(mode(path), 0444);
        // Once writable again, the next write succeeds.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(writeError(path, Varied), QString());
        QCOMPARE(ReadSettings(fsPath(path)), Varied);
    }

    void unwritableDirectory() {
        // Permissions do not bind root; /proc refuses new files to everyone.
        QTemporaryDir locked;
        QString target = locked.filePath("zavezudoz.INI");
        if (::geteuid() == 0)
            target = "/proc/zavezudoz.INI";
        else
            QVERIFY(QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner));
        QCOMPARE(writeError(target, Varied), "Unable to write to " + target);
        QVERIFY(!QFile::exists(target));
        QFile::setPermissions(locked.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(
            QDir(locked.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
    }

    // A file that exists but cannot be read (here a directory) gives defaults and is never
    // replaced.
    void unreadableFileIsNotReplaced() {
        QVERIFY(QDir().mkdir(path));
        writeFile(path + "/inside", "data");
        QCOMPARE(ReadSettings(fsPath(path)), TDeviceSettings{});
        QCOMPARE(writeError(path, Varied), "Unable to write to " + path);
        QCOMPARE(readBytes(path + "/inside"), QByteArray("data"));
    }

    void permissionsAndLinksKept() {
        const QString target = dir.filePath("real.ini");
        writeFile(target, TenLines);
        QVERIFY(
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link("real.ini", path)); // relative link, as users make them
        WriteSettings(fsPath(path), Varied);
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(ReadSettings(fsPath(target)), Varied);
        QCOMPARE(mode(target), 0640);
        QFile::remove(path);
        QFile::remove(target);
    }

    // A write that fails on the way (here: the file-size limit stops it) raises and leaves the old
    // file byte-for-byte, with no temporary file left behind.
    void failedWriteKeepsOldFile() {
        const QByteArray old = fill(Rich, TDeviceSettings{}) + QByteArray(20000, 'z');
        writeFile(path, old);
        struct rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        for (rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(4096), rlim_t(old.size() - 1)}) {
            struct rlimit small = saved;
            small.rlim_cur = limit;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
            const QString error = writeError(path, Varied);
            ::setrlimit(RLIMIT_FSIZE, &saved);
            QCOMPARE(error, "Unable to write to " + path);
            QCOMPARE(readBytes(path), old);
        }
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"zavezudoz.INI"});
    }

    // A process killed at any point of a write leaves the old file or the new one, never a torn
    // one.
    void killedWriterLeavesOldOrNew() {
        const QByteArray old = fill(Rich, TDeviceSettings{}) + QByteArray(10000, 'z');
        const QByteArray next = fill(Rich, Varied) + QByteArray(10000, 'z');
        for (rlim_t limit = 0; limit < rlim_t(old.size()); limit += 997) {
            writeFile(path, old);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                // The default action of SIGXFSZ kills the writer as it crosses the limit.
                std::signal(SIGXFSZ, SIG_DFL);
                struct rlimit small {
                    limit, RLIM_INFINITY
                };
                ::setrlimit(RLIMIT_FSIZE, &small);
                try {
                    WriteSettings(fsPath(path), Varied);
                } catch (...) {
                }
                ::_exit(0);
            }
            int status = 0;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(readBytes(path), old);
        }
        WriteSettings(fsPath(path), Varied);
        QCOMPARE(readBytes(path), next);
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
