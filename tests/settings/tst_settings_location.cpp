// Where the settings live and how a write treats the file, over real files and folders, with the
// probe (the programs' own settings code) run as an ordinary user.
#include "config/ConfigMessage.h"
#include "settings/SettingsLocation.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Doubles as the group id: own() gives it to chown for both, and probe() passes it to setpriv for
// both.
constexpr uid_t User = 65534; // "nobody": owns nothing on the system

// The values set here describe a path that could not be examined. Real permission bits are never
// negative, so mode -1 is what rules() tests to learn that no file stood beside the program.
struct FileId {
    ino_t inode = 0;
    uid_t owner = 0;
    int mode = -1;
    nlink_t links = 0;
};

FileId idOf(const QString& path) {
    struct stat st {};
    // lstat describes the path itself, so a symbolic link put in place of the file would show up
    // as a link and not as its target.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The mask drops the file type bits, so that the mode can be compared directly with values
    // such as 0644 or 0600.
    return {st.st_ino, st.st_uid, int(st.st_mode & 07777), st.st_nlink};
}

// Needs root, since files are handed to another user. False when either call fails; callers wrap
// it in QVERIFY so that a half-prepared arrangement does not get tested.
bool own(const QString& path, uid_t uid, int mode) {
    const QByteArray p = QFile::encodeName(path);
    return ::chown(p.constData(), uid, uid) == 0 && ::chmod(p.constData(), mode_t(mode)) == 0;
}

using Values = std::array<int, 8>;

// Puts v[0] in place of %1 up to v[7] in place of %8. The inserted numbers hold no percent sign,
// so text already filled in is not matched again. With AdminValues, "Scanrate=%3" becomes
// "Scanrate=100".
QByteArray fill(QByteArray templ, const Values& v) {
    for (int i = 8; i >= 1; --i)
        templ.replace("%" + QByteArray::number(i), QByteArray::number(v[i - 1]));
    return templ;
}

// The message as `dodoraz show` prints it.
QString hexMessage(const Values& v) {
    const ConfigMessage m =
        BuildConfigMessage(TDeviceSettings{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
    QStringList bytes;
    // Two upper-case digits for each byte, so 10 gives "0A"; the comparison with the printed line
    // is exact.
    for (std::uint8_t b : m)
        bytes << QString::asprintf("%02X", b);
    return bytes.join(' ');
}

// The values as the probe prints them on its second line, parted by single spaces: Defaults gives
// "0 0 1 0 0 7 8 9".
QByteArray text(const Values& v) {
    QByteArray t;
    for (int x : v)
        t += (t.isEmpty() ? "" : " ") + QByteArray::number(x);
    return t;
}

// The administrator's file, with a comment and a section of its own.
const QByteArray AdminFile = "; installed by the administrator\n"
                             "[Window]\nLeft=10\n\n"
                             "[MIDI I/O]\nMIDIOutIDX=%1\n\n"
                             "[Settings]\nScanmatrix Type=%2\nScanrate=%3\nResponse Curve=%4\n"
                             "MIDI Channel=%5\nPot1 Controller=%6\nPot2 Controller=%7\n"
                             "Pot3 Controller=%8\nExtra=\"kept\"\n";
// The user's copy, edited on another system.
const QByteArray UserFile = "; my copy\r\n[MIDI I/O]\r\nMIDIOutIDX=%1\r\n[Settings]\r\n"
                            "Scanmatrix Type=%2\r\nScanrate=%3\r\nResponse Curve=%4\r\n"
                            "MIDI Channel=%5\r\nPot1 Controller=%6\r\nPot2 Controller=%7\r\n"
                            "Pot3 Controller=%8\r\n";
// What a first write makes from nothing.
const QByteArray NewFile = "[MIDI I/O]\nMIDIOutIDX=%1\n[Settings]\nScanmatrix Type=%2\n"
                           "Scanrate=%3\nResponse Curve=%4\nMIDI Channel=%5\n"
                           "Pot1 Controller=%6\nPot2 Controller=%7\nPot3 Controller=%8\n";

// The order is that of the placeholders %1 to %8. Each set has a scan rate of its own (100, 300,
// 400, 500, 200, 1 and 16000), so the values printed by a read tell which file they came from.
// Keep them distinct when adding a set.
const Values AdminValues{1, 1, 100, 2, 3, 4, 5, 6};
// The files of the first and the second administrators' folder of XDG_CONFIG_DIRS, and of a
// relative folder there, which counts for nothing.
const Values FirstAdminValues{2, 1, 300, 4, 5, 30, 31, 32};
const Values SecondAdminValues{3, 2, 400, 5, 6, 40, 41, 42};
// Stands in a file that a program honouring relative folders would find, because the working
// folder is its parent. A scan rate of 500 in the output would give that away.
const Values RelativeValues{1, 0, 500, 6, 7, 50, 51, 52};
const Values UserValues{2, 2, 200, 3, 4, 10, 11, 12};
// What a read must give when no settings file is found.
const Values Defaults{0, 0, 1, 0, 0, 7, 8, 9};
const Values NewValues{3, 0, 16000, 8, 15, 127, 0, 64};

// One arrangement of the program's folder and the user's home.
struct Setup {
    // As initialised, the user can read the file beside the program but can neither write it nor
    // create another next to it. Each row of rules_data() states only how it departs from this.
    bool folderIsUsers = false;           // else root's, as a system-wide install
    QString besideName = "zavezudoz.INI"; // empty: no file beside the program
    bool besideIsUsers = false;           // else root's
    // Applied together with the owner: 0666 lets the user write root's file, 0444 denies writing
    // even to the user's own.
    int besideMode = 0644;
    // Shows whether a write replaced the file or went into it: after a replacement the second name
    // would still lead to the old content.
    bool hardLink = false; // a second name in another folder
    bool immutable = false;
    bool leftover = false;         // a temporary file of an interrupted write
    bool userCopy = false;         // the per-user copy exists
    // The folder is then readable but the user can create no file in it, so the per-user copy
    // cannot be made.
    bool userFolderLocked = false; // the per-user folder exists and is root's
    bool firstAdmin = false;       // the first administrators' folder holds a file
    bool secondAdmin = false;      // the second one does
    QString adminName = "zavezudoz.INI";
};

// Serves three columns. Nowhere means a refused write in writeTo and no expected message in
// errorNames; readFrom always names a place, even if no file stands there.
enum class Where { Beside, UserCopy, FirstAdmin, SecondAdmin, Nowhere };

} // namespace

// Qt Test keeps column values in QVariant, which needs both types declared. The macro must stand
// at global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Where)

class TestSettingsLocation : public QObject {
    Q_OBJECT

    struct Run {
        // Stays -1 for a program that crashed or did not finish, which keeps those cases apart
        // from the exit code 1 of a refused write.
        int exitCode = -1;
        QStringList lines;
    };

    // The probe as the ordinary user, with HOME in the test's folder, and XDG_CONFIG_DIRS and
    // the working folder as the test sets them.
    QString configDirs;
    // Member state, because each row has a temporary folder of its own: rules() must set this and
    // configDirs before it calls probe().
    QString workingFolder;
    // Runs exe through setpriv, which gives up root's identity and then becomes the program, so
    // the exit code is the program's own. Needs root, and exe must be reachable by the ordinary
    // user.
    Run probe(const QString& exe, const QString& home, const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A value inherited from whoever runs the tests would take precedence over HOME and lead
        // the program out of the test's folder.
        env.remove("XDG_CONFIG_HOME");
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_DIRS", configDirs);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(workingFolder);
        // Error messages and normal output arrive in one list, so a refusal's text can be compared
        // through lines as well.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("setpriv", QStringList{"--reuid=" + QString::number(User),
                                       "--regid=" + QString::number(User), "--clear-groups", exe} +
                               args);
        // Also false when setpriv could not be started. After the kill, the second wait collects
        // the process, and its output goes into the returned line for the failure report.
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished(5000);
            return {-1, {"probe did not finish: " + QString::fromLocal8Bit(p.readAll())}};
        }
        // exitCode() means something only after a normal exit, so a crash is turned into -1.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAll()).split('\n', Qt::SkipEmptyParts)};
    }

private slots:
    // Child processes inherit the mask. It makes a file created with 0666 come out as 0644, which
    // rules() expects of new files, and lets the ordinary user enter the folders made by mkpath.
    void initTestCase() { ::umask(022); }

    // The administrators' folders, from XDG_CONFIG_DIRS in its order.
    void systemFolders_data() {
        QTest::addColumn<QByteArray>("variable"); // "unset": not in the environment
        QTest::addColumn<QStringList>("folders");
        QTest::newRow("unset") << QByteArray("unset") << QStringList{"/etc/xdg/zavezudoz"};
        QTest::newRow("empty") << QByteArray("") << QStringList{"/etc/xdg/zavezudoz"};
        QTest::newRow("two, in order")
            << QByteArray("/b:/a") << QStringList{"/b/zavezudoz", "/a/zavezudoz"};
        // Splits into "rel", "", "/x/", "./y", "/z" and "". Only "/x/" and "/z" are absolute, and
        // the slash at the end of "/x/" must not be doubled in the result.
        QTest::newRow("relative and empty ones ignored")
            << QByteArray("rel::/x/:./y:/z:") << QStringList{"/x/zavezudoz", "/z/zavezudoz"};
        // Differs from the empty variable: a value that holds only relative folders yields no
        // folder at all, not the fallback to /etc/xdg.
        QTest::newRow("only relative ones") << QByteArray("etc/xdg") << QStringList{};
    }
    void systemFolders() {
        QFETCH(QByteArray, variable);
        QFETCH(QStringList, folders);
        const QByteArray before = qgetenv("XDG_CONFIG_DIRS");
        // qgetenv returns an empty array both for an unset and for an empty variable, so this is
        // asked separately to restore the right one.
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_DIRS");
        if (variable == "unset")
            qunsetenv("XDG_CONFIG_DIRS");
        else
            qputenv("XDG_CONFIG_DIRS", variable);
        QStringList got;
        for (const FilePath& folder : SystemSettingsFolders())
            got << QString::fromStdString(folder.native());
        if (wasSet)
            qputenv("XDG_CONFIG_DIRS", before);
        else
            qunsetenv("XDG_CONFIG_DIRS");
        // Compared only after the environment is restored, because a failing QCOMPARE leaves the
        // function at once.
        QCOMPARE(got, folders);
    }

    void rules_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Where>("readFrom");
        QTest::addColumn<Where>("writeTo"); // Nowhere: refused
        QTest::addColumn<Where>("errorNames");
        // True demands that the file beside the program keeps its inode. False demands nothing:
        // the file may be replaced or written in place.
        QTest::addColumn<bool>("sameInode");

        const auto row = [](const char* name, Setup s, Where read, Where write, Where error,
                            bool sameInode) {
            QTest::newRow(name) << s << read << write << error << sameInode;
        };
        const Where B = Where::Beside, U = Where::UserCopy, N = Where::Nowhere;
        // Shared by the rows: "s = {}" starts afresh, while a row without it builds on the one
        // before.
        Setup s;

        s = {};
        s.folderIsUsers = s.besideIsUsers = true;
        row("writable folder", s, B, B, N, false);
        s.besideName.clear();
        row("writable folder, no file yet", s, B, B, N, false);
        s = {};
        s.folderIsUsers = s.besideIsUsers = true;
        // The user owns the folder and could replace the file by a rename, yet the read-only mode
        // has to be respected.
        s.besideMode = 0444;
        row("read-only file in own folder: refused", s, B, N, B, true);
        // The mode goes back to writable so that the immutable flag alone causes the refusal.
        s.besideMode = 0644;
        s.immutable = true;
        row("immutable file in own folder: refused", s, B, N, B, true);
        s = {};
        s.folderIsUsers = s.besideIsUsers = s.hardLink = true;
        row("own file with a second link: in place", s, B, B, N, true);
        s = {};
        // The user may write this file but cannot create a temporary one in root's folder, so only
        // writing in place can work.
        s.besideMode = 0666;
        s.hardLink = true;
        row("mode-0666 file in root's folder: in place", s, B, B, N, true);
        s = {};
        row("root's file and folder: user copy made from it", s, B, U, N, false);
        s.besideName.clear();
        row("no file in root's folder: user copy made", s, B, U, N, false);
        s = {};
        s.userCopy = true;
        row("user copy present: read from it", s, U, U, N, false);
        s = {};
        // Reading still finds the file beside the program, since the locked folder is empty. Only
        // the write fails, and its message must name the copy that could not be made.
        s.userFolderLocked = true;
        row("user copy unwritable: refused, named", s, B, N, U, false);
        s = {};
        s.folderIsUsers = s.besideIsUsers = true;
        s.besideName = "zavezudoz.ini";
        row("other letter case", s, B, B, N, false);
        s.besideIsUsers = false;
        s.besideMode = 0666;
        s.folderIsUsers = false;
        row("other letter case, mode 0666 in root's folder", s, B, B, N, true);
        s = {};
        s.folderIsUsers = s.besideIsUsers = s.leftover = true;
        row("leftover temporary file removed", s, B, B, N, false);

        // The administrators' defaults of XDG_CONFIG_DIRS, where no file stands beside.
        const Where A1 = Where::FirstAdmin, A2 = Where::SecondAdmin;
        s = {};
        s.besideName.clear();
        s.firstAdmin = true;
        row("no file beside: user copy made from the administrators' file", s, A1, U, N, false);
        s.adminName = "ZAVEZUDOZ.ini";
        row("administrators' file in another letter case", s, A1, U, N, false);
        s = {};
        s.besideName.clear();
        // The first folder exists but is empty, so the search must go on by file and not stop at
        // the first folder found.
        s.secondAdmin = true;
        row("first administrators' folder without the file: the next one", s, A2, U, N, false);
        s.firstAdmin = true;
        row("both administrators' folders: the first", s, A1, U, N, false);
        s = {};
        s.firstAdmin = true;
        row("file beside comes before the administrators' file", s, B, U, N, false);
        s = {};
        s.besideName.clear();
        s.firstAdmin = s.userCopy = true;
        row("user copy present: the administrators' file unread", s, U, U, N, false);
        s = {};
        s.besideName.clear();
        s.firstAdmin = true;
        s.userFolderLocked = true;
        row("user copy unwritable: refused, named", s, A1, N, U, false);
        s = {};
        s.besideName.clear();
        // Here Beside as the source means the defaults: the program reports the path it would
        // write, although no file is there yet.
        s.folderIsUsers = s.firstAdmin = true;
        row("writable folder, no file yet: the administrators' file unread", s, B, B, N, false);
    }

    void rules() {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another user");
        QFETCH(Setup, setup);
        QFETCH(Where, readFrom);
        QFETCH(Where, writeTo);
        QFETCH(Where, errorNames);
        QFETCH(bool, sameInode);

        QTemporaryDir top;
        QVERIFY(top.isValid());
        // QTemporaryDir makes its folder accessible to its owner only. Without this the ordinary
        // user could not reach anything below it.
        QVERIFY(own(top.path(), 0, 0755));
        const QString bin = top.filePath("bin"), other = top.filePath("other"),
                      home = top.filePath("home");
        const QString userFolder = home + "/.config/zavezudoz";
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(other) && QDir().mkpath(home));
        // Each administrators' folder exists; a relative one in XDG_CONFIG_DIRS is ignored.
        const QString firstAdmin = top.filePath("xdg1/zavezudoz/") + setup.adminName;
        const QString secondAdmin = top.filePath("xdg2/zavezudoz/zavezudoz.INI");
        QVERIFY(QDir().mkpath(top.filePath("xdg1/zavezudoz")));
        QVERIFY(QDir().mkpath(top.filePath("xdg2/zavezudoz")));
        QVERIFY(QDir().mkpath(top.filePath("relative/zavezudoz")));
        QVERIFY(writeBytes(top.filePath("relative/zavezudoz/zavezudoz.INI"),
                           fill(AdminFile, RelativeValues)));
        if (setup.firstAdmin)
            QVERIFY(writeBytes(firstAdmin, fill(AdminFile, FirstAdminValues)));
        if (setup.secondAdmin)
            QVERIFY(writeBytes(secondAdmin, fill(AdminFile, SecondAdminValues)));
        // Mixes in a relative entry, an empty one and a trailing slash, so each row also checks
        // that these do not disturb the search.
        configDirs = "relative:" + top.filePath("xdg1") + "::" + top.filePath("xdg2") + "/";
        workingFolder = top.path();
        // The owner of this folder decides whether the user can create, rename or remove files
        // beside the program.
        QVERIFY(own(bin, setup.folderIsUsers ? User : 0, 0755));
        QVERIFY(own(other, 0, 0755));
        QVERIFY(own(home, User, 0755));
        const QString exe = bin + "/settings_probe";
        QVERIFY(QFile::copy(SETTINGS_PROBE_EXE, exe));
        QVERIFY(own(exe, 0, 0755));
        const QString cli = bin + "/dodoraz"; // the command line reads what the window would
        QVERIFY(QFile::copy(DODORAZ_EXE, cli));
        QVERIFY(own(cli, 0, 0755));

        // With no file beside, this is still the path where a first write is expected to create
        // one.
        const QString beside =
            bin + "/" +
            (setup.besideName.isEmpty() ? QStringLiteral("zavezudoz.INI") : setup.besideName);
        const QString link = other + "/link.INI";
        const QString userCopy = userFolder + "/zavezudoz.INI";
        const QString leftover = bin + "/.zavezudoz.INI.Ab12Cd";
        if (!setup.besideName.isEmpty()) {
            QVERIFY(writeBytes(beside, fill(AdminFile, AdminValues)));
            // Owner and mode belong to the inode, so the hard link made next shares them.
            QVERIFY(own(beside, setup.besideIsUsers ? User : 0, setup.besideMode));
            if (setup.hardLink)
                QVERIFY(::link(QFile::encodeName(beside), QFile::encodeName(link)) == 0);
        }
        if (setup.leftover) {
            QVERIFY(writeBytes(leftover, "[MIDI I/O]\nMIDIOutIDX=9\n[Sett"));
            QVERIFY(own(leftover, User, 0600));
        }
        if (setup.userCopy || setup.userFolderLocked) {
            QVERIFY(QDir().mkpath(userFolder));
            // The parent stays the user's even when the folder below it is locked, so the refusal
            // comes from that folder alone.
            QVERIFY(own(home + "/.config", User, 0700));
            QVERIFY(own(userFolder, setup.userFolderLocked ? 0 : User, 0755));
        }
        if (setup.userCopy) {
            QVERIFY(writeBytes(userCopy, fill(UserFile, UserValues)));
            QVERIFY(own(userCopy, User, 0600));
        }
        // Declared after the temporary folder and therefore destroyed before it: the flag must be
        // gone before the folder is removed, also when a failed check returns early. An empty path
        // means that no flag was set.
        struct Unfreeze {
            QString path;
            ~Unfreeze() {
                if (!path.isEmpty())
                    QProcess::execute("chattr", {"-i", path});
            }
        } unfreeze;
        // Comes after all other preparation, because an immutable file accepts no change of owner,
        // mode or links.
        if (setup.immutable) {
            if (QProcess::execute("chattr", {"+i", beside}) != 0)
                QSKIP("this file system keeps no immutable flag");
            unfreeze.path = beside;
        }

        // Nowhere falls through to the path beside the program, so errorNames must name a real
        // place in each refused row.
        const auto pathOf = [&](Where w) {
            return w == Where::UserCopy      ? userCopy
                   : w == Where::FirstAdmin  ? firstAdmin
                   : w == Where::SecondAdmin ? secondAdmin
                                             : beside;
        };
        const QByteArray besideBefore = readBytes(beside);
        const QByteArray firstAdminBefore = readBytes(firstAdmin);
        const QByteArray secondAdminBefore = readBytes(secondAdmin);
        const QByteArray userBefore = readBytes(userCopy);
        // Taken before the first run of the probe; its mode stays -1 where no file stands beside
        // the program.
        const FileId besideId = idOf(beside);

        // Reading: the path and the values of the file that should be read.
        const Run read = probe(exe, home, {"read"});
        QCOMPARE(read.exitCode, 0);
        QCOMPARE(read.lines.value(0), pathOf(readFrom));
        const Values readValues = readFrom == Where::UserCopy      ? UserValues
                                  : readFrom == Where::FirstAdmin  ? FirstAdminValues
                                  : readFrom == Where::SecondAdmin ? SecondAdminValues
                                  : setup.besideName.isEmpty()     ? Defaults
                                                                   : AdminValues;
        QCOMPARE(read.lines.value(1).toUtf8(), text(readValues));
        // Checks that the command line program settles on the same file as the probe. value()
        // gives an empty string for a missing line, so short output fails the comparison instead
        // of crashing.
        const auto showNames = [&](const QString& file, const Values& values) {
            const Run show = probe(cli, home, {"show"});
            QCOMPARE(show.exitCode, 0);
            QCOMPARE(show.lines.value(0), hexMessage(values));
            QCOMPARE(show.lines.value(2),
                     "settings file: " + file +
                         (QFile::exists(file) ? "" : " (not there: defaults)"));
        };
        showNames(pathOf(readFrom), readValues);
        // A failing QCOMPARE inside the lambda returns only from the lambda, so the test has to be
        // stopped here.
        if (QTest::currentTestFailed())
            return;

        // Writing.
        QStringList args{"write"};
        for (int v : NewValues)
            args << QString::number(v);
        const Run write = probe(exe, home, args);
        if (writeTo == Where::Nowhere) {
            QCOMPARE(write.exitCode, 1);
            QCOMPARE(write.lines, QStringList{"Unable to write to " + pathOf(errorNames)});
            QCOMPARE(readBytes(beside), besideBefore);
            QCOMPARE(readBytes(userCopy), userBefore);
            // Equal bytes alone would not exclude a replacement by an identical file; the inode
            // does.
            if (sameInode)
                QCOMPARE(idOf(beside).inode, besideId.inode);
        } else {
            QCOMPARE(write.exitCode, 0);
            QCOMPARE(write.lines, QStringList{pathOf(writeTo)});
            // Everything else of the file read survives: comments, other sections, line ends.
            const QByteArray source = readFrom == Where::UserCopy  ? UserFile
                                      : readFrom != Where::Beside  ? AdminFile
                                      : setup.besideName.isEmpty() ? NewFile
                                                                   : AdminFile;
            const QString written = pathOf(writeTo);
            // Compares the whole file, so a lost comment, a changed line end or a reordered key
            // fails as well. For a new user copy, the template is that of the file it was made
            // from.
            QCOMPARE(readBytes(written), fill(source, NewValues));
            // A fresh process must now find the written file by itself, even where the first read
            // came from another place.
            const Run again = probe(exe, home, {"read"});
            QCOMPARE(again.lines.value(0), written);
            QCOMPARE(again.lines.value(1).toUtf8(), text(NewValues));
            showNames(written, NewValues);
            if (QTest::currentTestFailed())
                return;
            const FileId after = idOf(written);
            if (writeTo == Where::Beside) {
                // An existing file keeps its owner and mode, whether it was replaced or written in
                // place. A newly created one belongs to the user, with 0644.
                if (besideId.mode >= 0) {
                    QCOMPARE(after.owner, besideId.owner);
                    QCOMPARE(after.mode, besideId.mode);
                } else {
                    QCOMPARE(after.owner, User);
                    QCOMPARE(after.mode, 0644);
                }
                if (sameInode)
                    QCOMPARE(after.inode, besideId.inode);
                if (setup.hardLink) {
                    QCOMPARE(after.links, nlink_t(2));
                    QCOMPARE(readBytes(link), readBytes(written));
                }
                QVERIFY(!QFile::exists(userFolder)); // nothing made in the user's home
            } else {
                QCOMPARE(readBytes(beside), besideBefore); // the administrator's file untouched
                QCOMPARE(after.owner, User);
                // An existing copy keeps its private 0600, while a new one gets 0644 inside a
                // folder that only the user can enter. The folder's 0755 is likewise kept if it
                // was there before.
                QCOMPARE(after.mode, setup.userCopy ? 0600 : 0644);
                QCOMPARE(idOf(userFolder).mode, setup.userCopy ? 0755 : 0700);
            }
        }
        // The administrators' files are only ever read.
        QCOMPARE(readBytes(firstAdmin), firstAdminBefore);
        QCOMPARE(readBytes(secondAdmin), secondAdminBefore);
        // Nothing else beside the files: no temporary file, no other name.
        QStringList expected{"dodoraz", "settings_probe"};
        // A leftover temporary file is not listed, so the comparison fails unless the write
        // removed it. The name is the one the row gave, so a second file in another letter case
        // fails too.
        if (!setup.besideName.isEmpty() || writeTo == Where::Beside)
            expected << QFileInfo(beside).fileName();
        expected.sort();
        // Hidden is needed because the temporary file's name starts with a dot and would otherwise
        // go unnoticed.
        QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 expected);
        // After a refused write the locked folder has to be empty still.
        if (QFile::exists(userFolder))
            QCOMPARE(
                QDir(userFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                writeTo == Where::UserCopy || setup.userCopy ? QStringList{"zavezudoz.INI"}
                                                             : QStringList{});
    }
};

// Runs with a core application only, so the test needs no display.
QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settings_location.moc"
