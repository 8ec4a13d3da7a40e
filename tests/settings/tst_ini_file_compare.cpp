// IniFile against the earlier line-vector INI file on generated files and edit sequences: every
// read gives the same text and every write leaves the same bytes.
#include "ReferenceIniFile.h"
#include "settings/IniFile.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <random>

namespace {

struct Shape {
    QByteArray lineEnd; // "mixed": each line picks LF, CRLF or CR
    bool bom = false;
    bool duplicates = false;
    bool comments = false;
    bool quotes = false;
    bool finalEnd = true;
    int lines = 12; // at most
};

using Rng = std::mt19937;

template <std::size_t N> const char* pick(Rng& rng, const char* const (&pool)[N]) {
    return pool[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

bool chance(Rng& rng, int percent) {
    return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
}

QByteArray lowerTrimmed(QByteArray s) {
    return s.trimmed().toLower();
}

// A file of the given shape: headers in several spellings, key lines, and the rest.
QByteArray generate(Rng& rng, const Shape& shape) {
    static const char* const sections[] = {"Settings", "settings", "MIDI I/O",
                                           "midi i/o", "Other",    "Window"};
    static const char* const headerForms[] = {"[%]", "  [ % ]  ", "[%", "[%] trailing", "\t[%]"};
    static const char* const keys[] = {
        "Scanrate", "SCANRATE", "MIDIOutIDX", "Pot1 Controller", "Left", "x", ""};
    static const char* const keyForms[] = {"%=", "  % = ", "%\t=\t", "%="};
    static const char* const values[] = {"5", "-1", "  12", "", "$FF", "a=b", "x y "};
    static const char* const quoted[] = {"\"quoted\"", "'single'", "\"unbalanced", "\"\"", "'a\""};
    static const char* const comments[] = {"; comment", "  ;Scanrate=9", ";[Settings]", ";"};
    static const char* const others[] = {"", "no equals sign", "   ", "junk [bracket", "\x01\xff"};
    static const char* const ends[] = {"\n", "\r\n", "\r"};

    QByteArray text = shape.bom ? "\xEF\xBB\xBF" : "";
    QSet<QByteArray> usedSections, usedKeys;
    const int count = std::uniform_int_distribution<int>(0, shape.lines)(rng);
    for (int i = 0; i < count; ++i) {
        QByteArray line;
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 2) {
            const QByteArray name = pick(rng, sections);
            if (!shape.duplicates && usedSections.contains(lowerTrimmed(name)))
                continue;
            usedSections.insert(lowerTrimmed(name));
            usedKeys.clear();
            line = QByteArray(pick(rng, headerForms)).replace("%", name);
        } else if (kind < 7) {
            const QByteArray name = pick(rng, keys);
            if (!shape.duplicates && usedKeys.contains(lowerTrimmed(name)))
                continue;
            usedKeys.insert(lowerTrimmed(name));
            line = QByteArray(pick(rng, keyForms)).replace("%", name) +
                   (shape.quotes && chance(rng, 40) ? pick(rng, quoted) : pick(rng, values));
        } else if (kind < 9 && shape.comments) {
            line = pick(rng, comments);
        } else {
            line = pick(rng, others);
        }
        const bool last = i + 1 == count;
        text += line;
        if (!last || shape.finalEnd)
            text += shape.lineEnd == "mixed" ? QByteArray(pick(rng, ends)) : shape.lineEnd;
    }
    return text;
}

QByteArray escaped(const QByteArray& s) {
    QByteArray out;
    for (char c : s)
        out += c == '\n'   ? QByteArray("\\n")
               : c == '\r' ? QByteArray("\\r")
               : (unsigned char)c < 0x20 || (unsigned char)c > 0x7e
                   ? "\\x" + QByteArray::number((unsigned char)c, 16)
                   : QByteArray(1, c);
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Shape)

class TestIniFileCompare : public QObject {
    Q_OBJECT

    // Fast storage where there is some: the writes here are many, and their flushes cost nothing.
    QTemporaryDir dir{QFile::exists("/dev/shm") ? "/dev/shm/dodoraz-compare-XXXXXX"
                                                : QDir::tempPath() + "/dodoraz-compare-XXXXXX"};

private slots:
    void sameBytes_data() {
        QTest::addColumn<Shape>("shape");
        const auto row = [](const char* name, Shape s) {
            QTest::newRow(name) << s;
        };
        row("LF", {"\n"});
        row("CRLF", {"\r\n"});
        row("CR", {"\r"});
        row("mixed line ends", {"mixed"});
        row("BOM", {"\r\n", true});
        row("duplicates", {"\n", false, true});
        row("comments", {"\n", false, false, true});
        row("quotes", {"\r\n", false, false, false, true});
        row("no final line end, LF", {"\n", false, false, false, false, false});
        row("no final line end, CR", {"\r", false, false, false, false, false});
        row("empty or tiny", {"\n", false, true, true, true, false, 1});
        row("BOM, tiny, no final end", {"\r\n", true, true, false, false, false, 2});
        row("everything", {"mixed", true, true, true, true, false, 30});
    }

    void sameBytes() {
        QFETCH(Shape, shape);
        QVERIFY(dir.isValid());
        static const char* const sections[] = {"Settings",    " settings ",  "MIDI I/O", "Other",
                                               "New Section", "new section", "Window"};
        static const char* const keys[] = {"Scanrate", "scanrate ", "MIDIOutIDX", "Pot1 Controller",
                                           "Left",     "Added Key", "x",          ""};
        static const char* const values[] = {"7", "-1", "", " 5", "\"q\"", "  ", "16000", "v=w"};
        const QString path = dir.filePath("compare.INI");
        const std::uint32_t seedBase = qHash(QByteArray(QTest::currentDataTag()));
        for (int round = 0; round < 400; ++round) {
            Rng rng(seedBase + std::uint32_t(round));
            QByteArray file = generate(rng, shape);
            QByteArray log = "file " + escaped(file);
            // Two generations: edits of the generated file, then edits of what they wrote.
            for (int generation = 0; generation < 2; ++generation) {
                QVERIFY(writeBytes(path, file));
                IniFile ini(path.toStdString());
                ReferenceIniFile reference(path.toStdString());
                const int ops = std::uniform_int_distribution<int>(1, 12)(rng);
                for (int op = 0; op < ops; ++op) {
                    const char* section = pick(rng, sections);
                    const char* key = pick(rng, keys);
                    if (chance(rng, 55)) {
                        const char* value = pick(rng, values);
                        log += QByteArray("\nwrite [") + section + "] " + key + " = " + value;
                        ini.WriteString(section, key, value);
                        reference.WriteString(section, key, value);
                    } else {
                        log += QByteArray("\nread [") + section + "] " + key;
                        const std::string got = ini.ReadString(section, key);
                        const std::string expected = reference.ReadString(section, key);
                        QVERIFY2(got == expected, log + "\ngot " + QByteArray::fromStdString(got) +
                                                      ", expected " +
                                                      QByteArray::fromStdString(expected));
                    }
                }
                const QByteArray expected = QByteArray::fromStdString(reference.content());
                ini.UpdateFile();
                const QByteArray written = readBytes(path);
                QVERIFY2(written == expected, log + "\nwrote    " + escaped(written) +
                                                  "\nexpected " + escaped(expected));
                file = written;
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestIniFileCompare)
#include "tst_ini_file_compare.moc"
