// The settings file as Windows users see it: CRLF in a new file, a file's own line ends kept,
// attributes kept, the read-only attribute honoured with the message the window shows.
#include "settings/EIniFileException.h"
#include "settings/SettingsFile.h"
#include "support/DeviceSettingsText.h"
#include "support/FileData.h"
#include "support/ScratchFolder.h"
#include "support/SettingsWriteError.h"
#include "support/UnitTest.h"

#include <algorithm>
#include <string>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

const TDeviceSettings Varied{2, 1, 16000, 8, 15, 127, 0, 64};

} // namespace

TEST_CASE("a new settings file has CRLF line ends") {
    const ScratchFolder dir;
    const fs::path path = dir / "zavezudoz.INI";
    WriteSettings(path, TDeviceSettings{});
    CHECK(ReadFileData(path) == "[MIDI I/O]\r\nMIDIOutIDX=0\r\n[Settings]\r\nScanmatrix Type=0\r\n"
                                "Scanrate=1\r\nResponse Curve=0\r\nMIDI Channel=0\r\n"
                                "Pot1 Controller=7\r\nPot2 Controller=8\r\nPot3 Controller=9\r\n");
}

// Also where keys and a section are added, and with no line end after the last line.
TEST_CASE("a file with LF line ends keeps them") {
    const ScratchFolder dir;
    const fs::path path = dir / "zavezudoz.INI";
    REQUIRE(WriteFileData(path, "; mine\n[Settings]\nScanrate=5"));
    WriteSettings(path, Varied);
    CHECK(ReadFileData(path) ==
          "; mine\n[Settings]\nScanrate=16000\nScanmatrix Type=1\n"
          "Response Curve=8\nMIDI Channel=15\nPot1 Controller=127\n"
          "Pot2 Controller=0\nPot3 Controller=64\n[MIDI I/O]\nMIDIOutIDX=2\n");
    CHECK(ReadSettings(path) == Varied);
}

TEST_CASE("a hidden settings file stays hidden") {
    const ScratchFolder dir;
    const fs::path path = dir / "zavezudoz.INI";
    WriteSettings(path, TDeviceSettings{});
    REQUIRE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    WriteSettings(path, Varied);
    CHECK(ReadSettings(path) == Varied);
    CHECK((::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0);
}

// The message names the path in UTF-8, letters beyond the ANSI code page included.
TEST_CASE("a settings file with the read-only attribute") {
    const ScratchFolder dir;
    const fs::path folder = dir / fs::path(u8"Jörg's ключ");
    REQUIRE(fs::create_directory(folder));
    const fs::path path = folder / "zavezudoz.INI";
    WriteSettings(path, TDeviceSettings{});
    const std::string before = ReadFileData(path);
    REQUIRE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    CHECK(SettingsWriteError(path, Varied) == "Unable to write to " + PathUtf8(dir.path()) +
                                                  "\\J\xC3\xB6rg's \xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87"
                                                  "\\zavezudoz.INI");
    CHECK(ReadFileData(path) == before);
    CHECK((::GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0);
    // Once writable again, the next write succeeds.
    REQUIRE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
    CHECK(SettingsWriteError(path, Varied) == "");
    CHECK(ReadSettings(path) == Varied);
}
