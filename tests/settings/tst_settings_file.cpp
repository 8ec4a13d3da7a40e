// The settings file over real files, on every system: what is read, what is written, what is
// kept and what is refused.
#include "platform/FileIdentity.h"
#include "platform/ProgramFolders.h"
#include "settings/EIniFileException.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFileTexts.h"
#include "support/DeviceSettingsText.h"
#include "support/FileData.h"
#include "support/FolderNames.h"
#include "support/ScratchFolder.h"
#include "support/SettingsWriteError.h"
#include "support/UnitTest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The settings file in a folder of the test's own.
struct SettingsPath {
    ScratchFolder dir;
    const fs::path path = dir / "zavezudoz.INI";
};

bool writable(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// Sets the current folder for the fixture's lifetime.
class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path& folder)
        : old_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~CurrentFolder() { fs::current_path(old_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    fs::path old_;
};

} // namespace

TEST_CASE("the file lies beside the executable, not in the current folder") {
    const ScratchFolder elsewhere;
    REQUIRE(WriteFileData(elsewhere / "zavezudoz.INI", "[MIDI I/O]\nMIDIOutIDX=5\n"));
    const CurrentFolder current(elsewhere.path());
    const fs::path got = LocateSettings().read.native();
    CHECK(got.is_absolute());
    CHECK(PathUtf8(got.filename()) == "zavezudoz.INI");
#if defined(__EMSCRIPTEN__)
    // The web page's files have no program among them: the page's own folder stands for it.
    CHECK(got.parent_path() == ExecutableFolder());
#else
    // The folder holds this very program, by the name the build gave it.
    CHECK(SameExistingFile(got.parent_path() / TEST_EXECUTABLE_NAME,
                           fs::path(ExecutableFolder().native()) / TEST_EXECUTABLE_NAME) == true);
    CHECK(fs::is_regular_file(got.parent_path() / TEST_EXECUTABLE_NAME));
    CHECK(SameExistingFile(got.parent_path(), elsewhere.path()) == false);
#endif
}

TEST_CASE("no file gives the defaults") {
    const SettingsPath s;
    CHECK(ReadSettings(s.path) == TDeviceSettings{});
    CHECK_FALSE(fs::exists(s.path)); // reading never creates the file
}

TEST_CASE("a new file holds the ten lines") {
    const SettingsPath s;
    WriteSettings(s.path, TDeviceSettings{});
    CHECK(ReadFileData(s.path) == TenLines);
}

TEST_CASE("written values read back") {
    struct Case {
        const char* name;
        TDeviceSettings settings;
    };
    const Case cases[] = {
        {"defaults", TDeviceSettings{}},
        {"varied", Varied},
        {"no selections", TDeviceSettings{-1, -1, 0, -1, -1, -1, -1, -1}},
        {"extremes", TDeviceSettings{2147483647, -2147483647 - 1, 16383, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const SettingsPath s;
        WriteSettings(s.path, c.settings);
        CHECK(ReadSettings(s.path) == c.settings);
    }
}

// Only the eight values change, however often the file is written.
TEST_CASE("other content survives writes") {
    const SettingsPath s;
    const TDeviceSettings start{3, 2, 100, 4, 5, 6, 7, 8};
    REQUIRE(WriteFileData(s.path, Fill(Rich, start)));
    CHECK(ReadSettings(s.path) == start);
    for (const TDeviceSettings& v :
         {Varied, TDeviceSettings{}, start, TDeviceSettings{-1, -1, 0, -1, -1, -1, -1, -1}}) {
        WriteSettings(s.path, v);
        CHECK(ReadFileData(s.path) == Fill(Rich, v));
        CHECK(ReadSettings(s.path) == v);
    }
}

// A file from another system: byte-order mark, CRLF line ends, blanks around names and values.
TEST_CASE("a CRLF file stays CRLF") {
    const SettingsPath s;
    const std::string text =
        "\xEF\xBB\xBF[MIDI I/O]\r\nMIDIOutIDX = %1 \r\n\r\n[Settings]\r\n"
        "Scanmatrix Type=%2\r\nScanrate=%3\r\nResponse Curve=%4\r\nMIDI Channel=%5\r\n"
        "Pot1 Controller=%6\r\nPot2 Controller=%7\r\nPot3 Controller=%8\r\n";
    REQUIRE(WriteFileData(s.path, Fill(text, Varied)));
    CHECK(ReadSettings(s.path) == Varied);
    WriteSettings(s.path, TDeviceSettings{});
    const std::string after = ReadFileData(s.path);
    std::string trimmed = text;
    trimmed.replace(trimmed.find(" %1 "), 4, " %1");
    CHECK(after == Fill(trimmed, TDeviceSettings{}));
    std::size_t crlf = 0;
    for (std::size_t at = after.find("\r\n"); at != std::string::npos;
         at = after.find("\r\n", at + 2))
        ++crlf;
    CHECK(crlf == static_cast<std::size_t>(std::count(after.begin(), after.end(), '\n')));
}

TEST_CASE("lone CR line ends") {
    const SettingsPath s;
    REQUIRE(WriteFileData(s.path, "[Settings]\rScanrate=77\rMIDI Channel=3\r"));
    TDeviceSettings expected;
    expected.Scanrate = 77;
    expected.MidiChannel = 3;
    CHECK(ReadSettings(s.path) == expected);
    WriteSettings(s.path, expected);
    CHECK(ReadFileData(s.path).find('\n') == std::string::npos);
    CHECK(ReadSettings(s.path) == expected);
}

TEST_CASE("partial files") {
    const TDeviceSettings d;
    struct Case {
        const char* name;
        std::string text;
        TDeviceSettings expected;
    };
    const Case cases[] = {
        {"empty file", "", d},
        {"only MIDI I/O", "[MIDI I/O]\nMIDIOutIDX=3\n", TDeviceSettings{3, 0, 1, 0, 0, 7, 8, 9}},
        {"Settings without Scanrate", "[Settings]\nScanmatrix Type=2\nMIDI Channel=4\n",
         TDeviceSettings{0, 2, 1, 0, 4, 7, 8, 9}},
        {"empty value", "[Settings]\nScanrate=\nPot1 Controller=20\n",
         TDeviceSettings{0, 0, 1, 0, 0, 20, 8, 9}},
        {"bad value in one key",
         "[Settings]\nScanrate=12a\nPot2 Controller=$10\nPot3 Controller=1.5\n",
         TDeviceSettings{0, 0, 1, 0, 0, 7, 16, 9}},
        {"key before any section", "Scanrate=5\n[Settings]\n", d},
        {"key in another section", "[Other]\nScanrate=5\n", d},
        {"first duplicate counts",
         "[Settings]\nScanrate=5\nscanrate=6\n[settings]\nScanrate=7\nMIDI Channel=9\n",
         TDeviceSettings{0, 0, 5, 0, 0, 7, 8, 9}},
        {"out-of-range values are kept", "[Settings]\nScanrate=99999\nMIDI Channel=16\n",
         TDeviceSettings{0, 0, 99999, 0, 16, 7, 8, 9}},
        {"binary garbage", std::string("\x00\xff[\x01=\x02\n\n=\n[\n]", 14), d},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const SettingsPath s;
        REQUIRE(WriteFileData(s.path, c.text));
        CHECK(ReadSettings(s.path) == c.expected);
    }
}

// Missing keys go after the last key line of their section, a missing section at the end.
TEST_CASE("missing keys and sections") {
    const SettingsPath s;
    REQUIRE(WriteFileData(
        s.path, "[Settings]\nScanrate=5\nPot2 Controller=1\n\n; end of settings\n[Other]\na=b"));
    WriteSettings(s.path, Varied);
    CHECK(ReadFileData(s.path) == "[Settings]\nScanrate=16000\nPot2 Controller=0\n"
                                  "Scanmatrix Type=1\nResponse Curve=8\nMIDI Channel=15\n"
                                  "Pot1 Controller=127\nPot3 Controller=64\n"
                                  "\n; end of settings\n[Other]\na=b\n"
                                  "[MIDI I/O]\nMIDIOutIDX=2\n");
}

// A key added after a line ending in a lone CR must not join a following LF into a CRLF.
TEST_CASE("mixed line ends stay apart") {
    const SettingsPath s;
    REQUIRE(WriteFileData(s.path, "x\r[Settings]\nkeep=1\n\nlast\n"));
    WriteSettings(s.path, TDeviceSettings{});
    const std::string after = ReadFileData(s.path);
    CHECK(after.starts_with("x\r[Settings]\nkeep=1\nScanmatrix Type=0\n"));
    CHECK(after.find("Pot3 Controller=9\n\nlast\n[MIDI I/O]\nMIDIOutIDX=0\n") != std::string::npos);
    WriteSettings(s.path, TDeviceSettings{});
    CHECK(ReadFileData(s.path) == after);
}

TEST_CASE("a section without keys") {
    const SettingsPath s;
    REQUIRE(WriteFileData(s.path, "[MIDI I/O]\n\n[Settings]\n"));
    WriteSettings(s.path, TDeviceSettings{});
    CHECK(ReadFileData(s.path) ==
          "[MIDI I/O]\nMIDIOutIDX=0\n\n[Settings]\nScanmatrix Type=0\nScanrate=1\n"
          "Response Curve=0\nMIDI Channel=0\nPot1 Controller=7\n"
          "Pot2 Controller=8\nPot3 Controller=9\n");
}

TEST_CASE("duplicates write the first") {
    const SettingsPath s;
    REQUIRE(WriteFileData(s.path, "[Settings]\nScanrate=5\nScanrate=6\n[Settings]\nScanrate=7\n"));
    IniFile ini(s.path);
    ini.WriteString("settings", "SCANRATE", "8");
    ini.UpdateFile();
    CHECK(ReadFileData(s.path) == "[Settings]\nScanrate=8\nScanrate=6\n[Settings]\nScanrate=7\n");
}

// Read-only: no write permission on POSIX systems, the read-only attribute on Windows.
TEST_CASE("a read-only file is left alone") {
    const SettingsPath s;
    const std::string old = Fill(Rich, TDeviceSettings{});
    REQUIRE(WriteFileData(s.path, old));
    fs::permissions(s.path,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    REQUIRE_FALSE(writable(s.path));
    CHECK(SettingsWriteError(s.path, Varied) == "Unable to write to " + PathUtf8(s.path));
    CHECK(ReadFileData(s.path) == old);
    CHECK_FALSE(writable(s.path));
    // Once writable again, the next write succeeds.
    fs::permissions(s.path, fs::perms::owner_write, fs::perm_options::add);
    CHECK(SettingsWriteError(s.path, Varied) == "");
    CHECK(ReadSettings(s.path) == Varied);
}

// A file that exists but cannot be read (here a folder) gives defaults and is never replaced.
TEST_CASE("an unreadable file is not replaced") {
    const SettingsPath s;
    REQUIRE(fs::create_directory(s.path));
    REQUIRE(WriteFileData(s.path / "inside", "data"));
    CHECK(ReadSettings(s.path) == TDeviceSettings{});
    CHECK(SettingsWriteError(s.path, Varied) == "Unable to write to " + PathUtf8(s.path));
    CHECK(ReadFileData(s.path / "inside") == "data");
}

// Letters beyond ASCII in every folder and in the file's own name, in the message too: Latin,
// Cyrillic, CJK, and one outside the Basic Multilingual Plane (a surrogate pair on Windows).
TEST_CASE("a path with letters beyond ASCII") {
    const ScratchFolder dir;
    const fs::path folder = dir / fs::path(u8"Zäzüdoz ключ 日本 \U0001F3B9");
    REQUIRE(fs::create_directory(folder));
    const fs::path file = folder / fs::path(u8"zavezudoz-Ä.INI");
    WriteSettings(file, Varied);
    CHECK(ReadSettings(file) == Varied);
    CHECK(FolderNames(folder) == std::vector<std::string>{"zavezudoz-\xC3\x84.INI"});
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::string message = SettingsWriteError(file, TDeviceSettings{});
    CHECK(message == "Unable to write to " + PathUtf8(file));
    CHECK(message.find("Z\xC3\xA4z\xC3\xBC"
                       "doz \xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87 "
                       "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xB9") != std::string::npos);
    CHECK(ReadSettings(file) == Varied);
}

// Where the program's folder may not be written (here: it is missing, which no user may write),
// the settings go to the per-user folder, made as needed; from then on they are read there.
TEST_CASE("the per-user copy when the program's folder cannot be written") {
    const ScratchFolder dir;
    const fs::path program = dir / "program";
    const fs::path user = dir / fs::path(u8"Äpp Däta ключ") / "zavezudoz";
    REQUIRE(fs::create_directory(user.parent_path()));
    const SettingsLocation first = LocateSettings(program, user);
    CHECK(first.read == program / "zavezudoz.INI");
    CHECK(first.write == user / "zavezudoz.INI");
    CHECK(ReadSettings(first) == TDeviceSettings{});
    WriteSettings(first, Varied);
    CHECK(ReadFileData(user / "zavezudoz.INI") == Fill(NewFile, Varied));
    const SettingsLocation next = LocateSettings(program, user);
    CHECK(next == SettingsLocation(user / "zavezudoz.INI"));
    CHECK(ReadSettings(next) == Varied);
    // With no per-user folder named by the system, the file beside the program stays the one.
    CHECK(LocateSettings(program, fs::path()) == SettingsLocation(program / "zavezudoz.INI"));
}
