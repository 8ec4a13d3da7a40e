// IniFile against the earlier line-vector INI file on generated files and edit sequences: every
// read gives the same text and every write leaves the same bytes.
#include "settings/IniFile.h"
#include "settings/ReferenceIniFile.h"
#include "support/FileData.h"
#include "support/ScratchFolder.h"
#include "support/UnitTest.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <set>
#include <string>

namespace {

// The table of cases in the test fills these members by position, and members left out of a row
// keep the defaults given here. A new member therefore belongs at the end, or the existing rows
// change meaning.
struct Shape {
    std::string lineEnd; // "mixed": each line picks LF, CRLF or CR
    bool bom = false;
    bool duplicates = false;
    bool comments = false;
    bool quotes = false;
    bool finalEnd = true;
    int lines = 12; // at most
};

using Rng = std::mt19937;

// N is deduced from the array, so a pool can grow or shrink without other edits. The distribution
// includes both bounds, hence N - 1.
template <std::size_t N> const char* pick(Rng& rng, const char* const (&pool)[N]) {
    return pool[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// Draws 0 to 99, both included, so a percent of 40 is met by the 40 numbers 0 to 39, and 0 is
// never met.
bool chance(Rng& rng, int percent) {
    return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
}

// Blanks of every kind removed at both ends (as QByteArray::trimmed), ASCII letters lowered.
std::string lowerTrimmed(std::string s) {
    // std::isspace is undefined for negative values, so each byte comes in as unsigned char.
    const auto blank = [](unsigned char c) {
        return std::isspace(c) != 0;
    };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    // base() of the reverse iterator points just past the last non-blank character, so the erase
    // takes only the blanks behind it. A text of blanks alone is already empty here.
    s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string replaced(std::string form, const std::string& name) {
    // The search goes on behind the inserted name, so a "%" within the name would not be replaced
    // again. An empty name just removes the mark: "%=" becomes "=".
    for (std::size_t at = form.find('%'); at != std::string::npos;
         at = form.find('%', at + name.size()))
        form.replace(at, 1, name);
    return form;
}

// A file of the given shape: headers in several spellings, key lines, and the rest.
std::string generate(Rng& rng, const Shape& shape) {
    // Spellings that differ only in case count as one section here, so without duplicates a file
    // gets "Settings" or "settings", not both.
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

    std::string text = shape.bom ? "\xEF\xBB\xBF" : "";
    // Names are stored as lowerTrimmed() gives them. Keys are tracked for the current section
    // only, including the stretch before the first header.
    std::set<std::string> usedSections, usedKeys;
    const int count = std::uniform_int_distribution<int>(0, shape.lines)(rng);
    for (int i = 0; i < count; ++i) {
        std::string line;
        // Of ten equally likely kinds, 0 and 1 make a header, 2 to 6 a key line, 7 and 8 a comment
        // and 9 another line. Where the shape has no comments, 7 and 8 fall through to the other
        // lines too.
        const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
        if (kind < 2) {
            const std::string name = pick(rng, sections);
            // A repeated name drops the line instead of drawing again, so a file can have fewer
            // lines than count.
            if (!shape.duplicates && usedSections.count(lowerTrimmed(name)))
                continue;
            usedSections.insert(lowerTrimmed(name));
            usedKeys.clear();
            line = replaced(pick(rng, headerForms), name);
        } else if (kind < 7) {
            const std::string name = pick(rng, keys);
            if (!shape.duplicates && usedKeys.count(lowerTrimmed(name)))
                continue;
            usedKeys.insert(lowerTrimmed(name));
            // Without quotes in the shape, chance() is not called and draws no number.
            line = replaced(pick(rng, keyForms), name) +
                   (shape.quotes && chance(rng, 40) ? pick(rng, quoted) : pick(rng, values));
        } else if (kind < 9 && shape.comments) {
            line = pick(rng, comments);
        } else {
            line = pick(rng, others);
        }
        // This goes by the loop's count, not by the lines kept: when the final round is dropped as
        // a repeat, the text still ends with the line end of the line before, even if finalEnd is
        // false.
        const bool last = i + 1 == count;
        text += line;
        if (!last || shape.finalEnd)
            text += shape.lineEnd == "mixed" ? std::string(pick(rng, ends)) : shape.lineEnd;
    }
    return text;
}

// Makes line ends and bytes outside printable ASCII visible in failure messages. Bytes below 0x10
// get one hex digit: 0x01 becomes \x1, 0xFF becomes \xff.
std::string escaped(const std::string& s) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (u < 0x20 || u > 0x7e)
            out +=
                std::string("\\x") + (u >= 0x10 ? std::string(1, hex[u >> 4]) : "") + hex[u & 15];
        else
            out += c;
    }
    return out;
}

// A seed of its own for each shape, from its name (FNV-1a).
std::uint32_t seedOf(const std::string& name) {
    std::uint32_t h = 2166136261U;
    // The cast keeps bytes above 0x7F from being sign-extended, and the unsigned product wraps
    // modulo 2^32 as the hash needs.
    for (const char c : name)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619U;
    return h;
}

// Fast storage where there is some: the writes here are many, and their flushes cost nothing
// there. (Under wine, "/dev/shm" is that folder on the drive of the current folder.)
std::filesystem::path scratchBase() {
    // With the error code, a system without this folder gives false instead of an exception.
    std::error_code ec;
    return std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                         : std::filesystem::temp_directory_path();
}

} // namespace

// Both classes open the same bytes and get the same random reads and writes in step. Reads are
// compared at once, the whole file after the last operation. The 13 cases with 400 rounds of two
// generations make 10400 file comparisons.
TEST_CASE("same reads and same bytes as the reference") {
    const ScratchFolder dir(scratchBase(), "dodoraz-compare-");
    struct Case {
        const char* name;
        Shape shape;
    };
    const Case cases[] = {
        {"LF", {"\n"}},
        {"CRLF", {"\r\n"}},
        {"CR", {"\r"}},
        {"mixed line ends", {"mixed"}},
        {"BOM", {"\r\n", true}},
        {"duplicates", {"\n", false, true}},
        {"comments", {"\n", false, false, true}},
        {"quotes", {"\r\n", false, false, false, true}},
        {"no final line end, LF", {"\n", false, false, false, false, false}},
        {"no final line end, CR", {"\r", false, false, false, false, false}},
        {"empty or tiny", {"\n", false, true, true, true, false, 1}},
        {"BOM, tiny, no final end", {"\r\n", true, true, false, false, false, 2}},
        {"everything", {"mixed", true, true, true, true, false, 30}},
    };
    // "New Section" and "new section" are in no generated file, so the first write to one must add
    // the section and a later write to the other must find it. "Added Key" does the same for keys.
    static const char* const sections[] = {"Settings",    " settings ",  "MIDI I/O", "Other",
                                           "New Section", "new section", "Window"};
    static const char* const keys[] = {"Scanrate", "scanrate ", "MIDIOutIDX", "Pot1 Controller",
                                       "Left",     "Added Key", "x",          ""};
    static const char* const values[] = {"7", "-1", "", " 5", "\"q\"", "  ", "16000", "v=w"};
    const std::filesystem::path path = dir / "compare.INI";
    for (const Case& c : cases) {
        INFO(c.name);
        const std::uint32_t seedBase = seedOf(c.name);
        for (int round = 0; round < 400; ++round) {
            // Each round has its own generator, so a case's name and round number are enough to
            // repeat it, and reordering the cases changes no files. Renaming a case does.
            Rng rng(seedBase + std::uint32_t(round));
            std::string file = generate(rng, c.shape);
            std::string log = "file " + escaped(file);
            // Two generations: edits of the generated file, then edits of what they wrote.
            for (int generation = 0; generation < 2; ++generation) {
                // In the second generation these are the bytes just written, now parsed afresh by
                // two new objects.
                REQUIRE(WriteFileData(path, file));
                IniFile ini(path);
                ReferenceIniFile reference(path);
                // At least one operation runs, but all may be reads; UpdateFile() must then leave
                // the file as it was.
                const int ops = std::uniform_int_distribution<int>(1, 12)(rng);
                for (int op = 0; op < ops; ++op) {
                    const char* section = pick(rng, sections);
                    const char* key = pick(rng, keys);
                    if (chance(rng, 55)) {
                        const char* value = pick(rng, values);
                        log += std::string("\nwrite [") + section + "] " + key + " = " + value;
                        ini.WriteString(section, key, value);
                        reference.WriteString(section, key, value);
                    } else {
                        log += std::string("\nread [") + section + "] " + key;
                        const std::string got = ini.ReadString(section, key);
                        const std::string expected = reference.ReadString(section, key);
                        // The plain comparison comes first so that the log is attached only when a
                        // read differs.
                        if (got != expected) {
                            INFO(log);
                            REQUIRE(got == expected);
                        }
                    }
                }
                // Taken before UpdateFile() writes to the path that both objects were given.
                const std::string expected = reference.content();
                ini.UpdateFile();
                const std::string written = ReadFileData(path);
                if (written != expected) {
                    INFO(log);
                    REQUIRE(escaped(written) == escaped(expected));
                }
                // The log is not restarted, so a failure in the second generation also shows the
                // edits that led to its input.
                file = written;
            }
        }
    }
}
