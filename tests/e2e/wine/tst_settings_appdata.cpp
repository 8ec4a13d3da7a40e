// Run by locked-folder.sh from a folder that this user may not write, beside an administrator's
// read-only settings file: the settings go to %APPDATA%\zavezudoz, first made from that file.
// Its folder's name holds letters beyond ASCII, and so do the paths of the whole run.
#include "platform/FileIdentity.h"
#include "platform/PathText.h"
#include "platform/ProgramFolders.h"
#include "platform/WriteAccess.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFileTexts.h"
#include "support/DeviceSettingsText.h"
#include "support/FileData.h"
#include "support/ScratchFolder.h"
#include "support/UnitTest.h"

#include <string>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

// The file beside the program, as locked-folder.sh copies it there.
const std::string AdminFile = "; installed by the administrator\n"
                              "[Window]\nLeft=10\n\n"
                              "[MIDI I/O]\nMIDIOutIDX=%1\n\n"
                              "[Settings]\nScanmatrix Type=%2\nScanrate=%3\nResponse Curve=%4\n"
                              "MIDI Channel=%5\nPot1 Controller=%6\nPot2 Controller=%7\n"
                              "Pot3 Controller=%8\nExtra=\"kept\"\n";
const TDeviceSettings AdminValues{1, 1, 100, 2, 3, 4, 5, 6};

// %APPDATA% as the environment names it, apart from the shell's answer that the program uses.
fs::path appData() {
    std::wstring value(32768, L'\0');
    const DWORD n =
        ::GetEnvironmentVariableW(L"APPDATA", value.data(), static_cast<DWORD>(value.size()));
    value.resize(n < value.size() ? n : 0);
    return fs::path(value);
}

// Keeps a per-user folder that was there before the test out of its way, and puts it back
// afterwards, removing what the test made; also after an earlier run that was killed.
class SetAside {
public:
    SetAside()
        : folder_(appData() / "zavezudoz")
        , aside_(appData() / "zavezudoz.set-aside-by-test") {
        std::error_code ec;
        if (fs::exists(aside_, ec))
            restore();
        if (fs::exists(folder_, ec))
            fs::rename(folder_, aside_);
    }
    ~SetAside() { restore(); }
    SetAside(const SetAside&) = delete;
    SetAside& operator=(const SetAside&) = delete;

private:
    void restore() {
        ScratchFolder::Remove(folder_);
        std::error_code ec;
        if (fs::exists(aside_, ec))
            fs::rename(aside_, folder_, ec);
    }

    fs::path folder_, aside_;
};

} // namespace

TEST_CASE("the program's folder may not be written, nor the file beside it") {
    const fs::path folder = ExecutableFolder().native();
    CHECK(PathText(folder).find("\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87") != std::string::npos);
    CHECK(fs::is_regular_file(folder / "zavezudoz.INI"));
    CHECK_FALSE(MayWrite(folder));
    CHECK_FALSE(MayWrite(folder / "zavezudoz.INI"));
    CHECK((::GetFileAttributesW((folder / "zavezudoz.INI").c_str()) & FILE_ATTRIBUTE_READONLY) !=
          0);
}

TEST_CASE("the settings go to the roaming application data, first made from the file beside") {
    const SetAside aside;
    const fs::path beside = fs::path(ExecutableFolder().native()) / "zavezudoz.INI";
    const fs::path own = appData() / "zavezudoz" / "zavezudoz.INI";
    REQUIRE(ReadFileData(beside) == Fill(AdminFile, AdminValues));

    const SettingsLocation first = LocateSettings();
    CHECK(first.read == beside);
    const fs::path written = first.write.native();
    CHECK(written.filename() == "zavezudoz.INI");
    CHECK(written.parent_path().filename() == "zavezudoz");
    CHECK(SameExistingFile(written.parent_path().parent_path(), appData()) == true);
    CHECK(ReadSettings(first) == AdminValues);
    CHECK_FALSE(fs::exists(own));

    WriteSettings(first, Varied);
    CHECK(ReadFileData(own) == Fill(AdminFile, Varied));
    CHECK(ReadFileData(beside) == Fill(AdminFile, AdminValues));

    // From now on the own copy is read and written.
    const SettingsLocation next = LocateSettings();
    CHECK(next.read == next.write);
    CHECK(SameExistingFile(next.read, own) == true);
    CHECK(ReadSettings(next) == Varied);
    WriteSettings(next, TDeviceSettings{});
    CHECK(ReadFileData(own) == Fill(AdminFile, TDeviceSettings{}));
    CHECK(ReadFileData(beside) == Fill(AdminFile, AdminValues));
}

// The user's own install: a file there that may be written is the settings file, and it is
// written in place, since no file can be made beside it.
TEST_CASE("a writable file beside the program stays the one") {
    const SetAside aside;
    const fs::path beside = fs::path(ExecutableFolder().native()) / "zavezudoz.INI";
    REQUIRE(::SetFileAttributesW(beside.c_str(), FILE_ATTRIBUTE_NORMAL));
    CHECK(LocateSettings() == SettingsLocation(beside));
    WriteSettings(LocateSettings(), Varied);
    CHECK(ReadFileData(beside) == Fill(AdminFile, Varied));
    CHECK_FALSE(fs::exists(appData() / "zavezudoz"));
    REQUIRE(::SetFileAttributesW(beside.c_str(), FILE_ATTRIBUTE_READONLY));
}
