// The file-and-place layer over Windows files, under wine in the tests: what it reads, writes,
// refuses and keeps, in Windows terms (attributes, sharing, hard links, devices).
#include "platform/DirectWrite.h"
#include "platform/FileContent.h"
#include "platform/FileIdentity.h"
#include "platform/FileStore.h"
#include "platform/PathText.h"
#include "platform/PrivateFolder.h"
#include "platform/ProgramFolders.h"
#include "platform/ReadableFile.h"
#include "platform/WriteAccess.h"
#include "platform/win32/Handle.h"
#include "support/FileData.h"
#include "support/FolderNames.h"
#include "support/PathUtf8.h"
#include "support/ScratchFolder.h"
#include "support/UnitTest.h"

#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

DWORD attributesOf(const fs::path& path) {
    return ::GetFileAttributesW(path.c_str());
}

// Another program's handle on the file, opened for reading with the given sharing.
Handle holdOpen(const fs::path& path, DWORD share) {
    // The caller must keep the returned Handle alive for as long as the file is to stay held,
    // because the sharing limits end when it closes. A share of 0 makes later opens for reading,
    // writing or deleting fail with a sharing violation. OPEN_EXISTING never creates the file, so
    // a wrong path shows as an invalid handle, which the tests rule out with REQUIRE.
    return Handle(::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// In parts, an empty one among them, as the INI file hands them over.
bool store(const fs::path& path, std::string_view content) {
    // "new" is cut at 3 / 3 = 1 and goes out as "n", "", "ew". Content shorter than three bytes
    // has an empty first part as well, and "" gives three empty parts, so an empty store is still
    // a real call.
    const std::size_t cut = content.size() / 3;
    const std::string_view parts[] = {content.substr(0, cut), "", content.substr(cut)};
    return StoreFile(path, parts);
}

DWORD linksOf(const fs::path& path) {
    // Asking for the attributes alone needs no access to the content. A result of 0 means failure,
    // since an existing file has at least one link.
    const Handle file(
        ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, 7, nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    return file.valid() && ::GetFileInformationByHandle(file.get(), &info) ? info.nNumberOfLinks
                                                                           : 0;
}

} // namespace

TEST_CASE("reading a whole file") {
    const ScratchFolder dir;
    // 3,145,735 bytes: the odd 7 keeps the size from being a multiple of a usual block size, so a
    // reader that works in blocks must also handle a partial last one.
    const std::string big(3 * 1024 * 1024 + 7, 'q');
    REQUIRE(WriteFileData(dir / "plain.ini", "[A]\r\nx=1\r\n"));
    REQUIRE(WriteFileData(dir / "empty.ini", ""));
    REQUIRE(WriteFileData(dir / "big.ini", big));
    REQUIRE(WriteFileData(dir / "locked.ini", "locked"));
    // Must outlive the loop below, and must come after the file was written, since nobody else can
    // open the file from here on.
    const Handle lock = holdOpen(dir / "locked.ini", 0);
    REQUIRE(lock.valid());
    struct Case {
        const char* name;
        fs::path path;
        bool read;
        std::string content;
        bool exists;
    };
    // The last column separates "nothing there" from "there, but not to be read": the folder, the
    // device and the locked file give no content yet count as existing. An empty file is a success
    // with content of size 0.
    const Case cases[] = {
        {"a file", dir / "plain.ini", true, "[A]\r\nx=1\r\n", true},
        {"an empty file", dir / "empty.ini", true, "", true},
        {"a file of 3 MiB", dir / "big.ini", true, big, true},
        {"nothing by that name", dir / "missing.ini", false, "", false},
        {"in a missing folder", dir / "missing" / "x.ini", false, "", false},
        {"a folder", dir.path(), false, "", true},
        {"the NUL device", dir / "NUL", false, "", true},
        {"a file another program holds without sharing", dir / "locked.ini", false, "", true},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        // Starts as the opposite of the expected value, so the check also fails when ReadWholeFile
        // leaves `exists` untouched.
        bool exists = !c.exists;
        const std::optional<FileContent> content = ReadWholeFile(c.path, exists);
        CHECK(exists == c.exists);
        // Stops the case here on a mismatch; the comparison of bytes below needs both the content
        // and a matching expectation.
        REQUIRE(content.has_value() == c.read);
        if (content)
            CHECK(std::string(content->data.get(), content->size) == c.content);
    }
}

TEST_CASE("checking a file that is to be read") {
    const ScratchFolder dir;
    REQUIRE(WriteFileData(dir / "plain.ini", "x"));
    REQUIRE(WriteFileData(dir / "locked.ini", "x"));
    const Handle lock = holdOpen(dir / "locked.ini", 0);
    REQUIRE(lock.valid());
    using State = ReadableCheck::State;
    struct Case {
        const char* name;
        fs::path path;
        State state;
        DWORD error;
    };
    // Only the locked file carries a system error. For a missing file, a folder or a device the
    // state says it all, and the error must stay 0.
    const Case cases[] = {
        {"a file", dir / "plain.ini", State::Readable, 0},
        {"nothing by that name", dir / "missing.ini", State::Missing, 0},
        {"a folder", dir.path(), State::Folder, 0},
        {"the NUL device", dir / "NUL", State::NotRegular, 0},
        {"a file another program holds without sharing", dir / "locked.ini", State::Unreadable,
         ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const ReadableCheck check = CheckReadableFile(c.path);
        CHECK(check.state == c.state);
        CHECK(check.error.value() == static_cast<int>(c.error));
        // The system's own text tells why.
        if (c.error != 0)
            CHECK_FALSE(check.error.message().empty());
    }
}

TEST_CASE("the same file by any name") {
    const ScratchFolder dir;
    REQUIRE(WriteFileData(dir / "a.ini", "same"));
    REQUIRE(WriteFileData(dir / "b.ini", "same"));
    // CreateHardLinkW takes the new name first and the existing file second. "link.ini" and
    // "a.ini" are then one file, while "b.ini" has equal bytes but an identity of its own.
    REQUIRE(::CreateHardLinkW((dir / "link.ini").c_str(), (dir / "a.ini").c_str(), nullptr));
    struct Case {
        const char* name;
        fs::path a, b;
        // Three answers: the same, not the same, and no value when one of the two does not exist,
        // on either side.
        std::optional<bool> same;
    };
    const Case cases[] = {
        {"itself", dir / "a.ini", dir / "a.ini", true},
        {"another letter case", dir / "a.ini", dir / "A.INI", true},
        {"through . and ..", dir / "a.ini", dir / "." / "sub" / ".." / "a.ini", true},
        {"a hard link", dir / "a.ini", dir / "link.ini", true},
        {"another file of the same content", dir / "a.ini", dir / "b.ini", false},
        {"a folder by two spellings", dir.path(), dir / ".", true},
        {"a file and its folder", dir / "a.ini", dir.path(), false},
        {"a missing file", dir / "a.ini", dir / "missing.ini", std::nullopt},
        {"a missing file first", dir / "missing.ini", dir / "a.ini", std::nullopt},
    };
    // Building the paths above touched no disk, and operator/ keeps "." and ".." in them as they
    // stand. The folder has to exist only before the comparison, so that the way through "sub" and
    // back is a real one.
    REQUIRE(fs::create_directory(dir / "sub"));
    for (const Case& c : cases) {
        INFO(c.name);
        CHECK(SameExistingFile(c.a, c.b) == c.same);
    }
}

TEST_CASE("writing directly") {
    const ScratchFolder dir;
    // Four bytes go over these 1000, so a write that did not cut the file would leave 996 old ones
    // behind.
    REQUIRE(WriteFileData(dir / "long.syx", std::string(1000, 'x')));
    REQUIRE(WriteFileData(dir / "hidden.syx", "old"));
    // CreateFileW with CREATE_ALWAYS refuses an existing hidden file with ERROR_ACCESS_DENIED
    // unless the same attribute is passed, so this case catches a writer that simply opens files
    // that way.
    REQUIRE(::SetFileAttributesW((dir / "hidden.syx").c_str(), FILE_ATTRIBUTE_HIDDEN));
    struct Case {
        const char* name;
        fs::path path;
        DWORD error;
        std::string after; // "<none>": no file
    };
    // The length is given because the second byte is zero: built from the literal alone, the
    // string would end after one byte.
    const std::string bytes("\xF0\x00\x01\xF7", 4);
    const Case cases[] = {
        {"a new file", dir / "new.syx", 0, bytes},
        {"a longer file is cut", dir / "long.syx", 0, bytes},
        {"a hidden file", dir / "hidden.syx", 0, bytes},
        {"the NUL device", dir / "NUL", 0, "<none>"},
        {"a folder", dir.path(), ERROR_ACCESS_DENIED, "<none>"},
        {"in a missing folder", dir / "missing" / "x.syx", ERROR_PATH_NOT_FOUND, "<none>"},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const std::error_code error = WriteDirectly(c.path, bytes);
        CHECK(error.value() == static_cast<int>(c.error));
        if (c.error != 0)
            CHECK_FALSE(error.message().empty());
        // Also checked after the failures, so a refused write must not have made a file on the
        // way.
        CHECK(ReadFileData(c.path) == c.after);
    }
    // Writing directly must go into the existing file and leave its attributes alone.
    CHECK((attributesOf(dir / "hidden.syx") & FILE_ATTRIBUTE_HIDDEN) != 0);
}

TEST_CASE("whether this process may write") {
    const ScratchFolder dir;
    REQUIRE(WriteFileData(dir / "plain.ini", "x"));
    REQUIRE(WriteFileData(dir / "readonly.ini", "x"));
    // Set after the content is written, because the attribute denies every later open for writing,
    // even to the file's owner.
    REQUIRE(::SetFileAttributesW((dir / "readonly.ini").c_str(), FILE_ATTRIBUTE_READONLY));
    REQUIRE(WriteFileData(dir / "shared.ini", "x"));
    REQUIRE(WriteFileData(dir / "locked.ini", "x"));
    // These two handles differ only in FILE_SHARE_WRITE. Windows lets a file be opened for writing
    // only if every handle already open on it shares writing.
    const Handle shared = holdOpen(dir / "shared.ini", FILE_SHARE_READ | FILE_SHARE_WRITE);
    const Handle locked = holdOpen(dir / "locked.ini", FILE_SHARE_READ);
    REQUIRE(shared.valid());
    REQUIRE(locked.valid());
    // Taken once all the files exist, so any name that appears later comes from MayWrite itself.
    const std::vector<std::string> before = FolderNames(dir.path());
    struct Case {
        const char* name;
        fs::path path;
        bool may;
    };
    // A missing name answers false even inside a writable folder: the question is about what
    // exists, not about what could be created.
    const Case cases[] = {
        {"a folder of this user's", dir.path(), true},
        {"a file", dir / "plain.ini", true},
        {"a file with the read-only attribute", dir / "readonly.ini", false},
        {"a file another program shares for writing", dir / "shared.ini", true},
        {"a file another program holds without sharing it for writing", dir / "locked.ini", false},
        {"nothing by that name", dir / "missing.ini", false},
        {"a missing folder", dir / "missing", false},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        CHECK(MayWrite(c.path) == c.may);
    }
    // The probe of the folder leaves nothing behind.
    CHECK(FolderNames(dir.path()) == before);
}

TEST_CASE("the program's folders") {
    const fs::path exe = ExecutableFolder().native();
    CHECK(exe.is_absolute());
    // The running test program must itself lie in the folder, which proves the place and not just
    // the form of the path.
    CHECK(fs::is_regular_file(exe / TEST_EXECUTABLE_NAME));
    // The roaming application-data folder is the one %APPDATA% names.
    std::wstring appData(32768, L'\0');
    // Windows limits a variable to 32,767 characters with its terminating zero, so the buffer is
    // large enough. The result is then the length without that zero, and resizing to it drops the
    // unused rest; 0 means that the variable is not set or is empty.
    const DWORD n =
        ::GetEnvironmentVariableW(L"APPDATA", appData.data(), static_cast<DWORD>(appData.size()));
    REQUIRE(n > 0);
    appData.resize(n);
    CHECK(UserConfigFolder().IsAbsolute());
    // Compared by identity, so letter case or another spelling does not matter. Both folders must
    // exist, since a missing one gives no value, which is not equal to true.
    CHECK(SameExistingFile(UserConfigFolder(), fs::path(appData)) == true);
    CHECK(SystemConfigFolders().empty());
}

TEST_CASE("making a private folder") {
    const ScratchFolder dir;
    // The space and the Cyrillic letters fail if the name passes through a narrow code page. The
    // u8 literal makes fs::path read the bytes as UTF-8 whatever the system's code page is.
    const fs::path folder = dir / fs::path(u8"zavezudoz ключ");
    CHECK(MakePrivateFolder(folder));
    CHECK(fs::is_directory(folder));
    CHECK_FALSE(MakePrivateFolder(folder)); // something is there already
    // Only the last folder of the path is made; a missing parent is a failure, not something to
    // create.
    CHECK_FALSE(MakePrivateFolder(dir / "missing" / "zavezudoz"));
}

TEST_CASE("a path as UTF-8 text") {
    // The letters outside ASCII take two bytes each. U+1F3B9 is a surrogate pair in the wide
    // string and must come out as one four-byte sequence, not as two halves converted separately.
    CHECK(PathText(fs::path(L"C:\\Users\\J\u00F6rg\\\u043A\u043B\u044E\u0447\\\U0001F3B9.INI")) ==
          "C:\\Users\\J\xC3\xB6rg\\\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\\\xF0\x9F\x8E\xB9.INI");
    // A lone surrogate, which Windows allows in names, shows as U+FFFD.
    CHECK(PathText(fs::path(std::wstring(L"a") + wchar_t(0xD800) + L"b")) == "a\xEF\xBF\xBD"
                                                                             "b");
    CHECK(PathText(fs::path()) == "");
}

// The content is replaced whole, shorter or longer, and the attributes that the user sees stay;
// nothing else is left in the folder.
TEST_CASE("a store keeps the file's attributes") {
    struct Case {
        const char* name;
        DWORD attributes;
        std::string before, after;
    };
    // FILE_ATTRIBUTE_NORMAL is valid only alone and clears the others. The sizes go both ways, 100
    // bytes to 5 and 3 to 5000, and down to 0, so neither an old tail nor a cut end goes
    // unnoticed.
    const Case cases[] = {
        {"plain, shorter", FILE_ATTRIBUTE_NORMAL, std::string(100, 'x'), "short"},
        {"hidden, longer", FILE_ATTRIBUTE_HIDDEN, "old", std::string(5000, 'y')},
        {"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, "old", "new"},
        {"archive", FILE_ATTRIBUTE_ARCHIVE, "old", "new"},
        {"to nothing", FILE_ATTRIBUTE_HIDDEN, "old", ""},
    };
    // The archive bit is left out, as the system sets it by itself when a file is written. The
    // "archive" case thus checks the content and that none of these three bits appears.
    constexpr DWORD Seen = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
    for (const Case& c : cases) {
        INFO(c.name);
        const ScratchFolder dir;
        const fs::path path = dir / "zavezudoz.INI";
        REQUIRE(WriteFileData(path, c.before));
        REQUIRE(::SetFileAttributesW(path.c_str(), c.attributes));
        // Read back from the file and not taken from the table, so the comparison starts from what
        // the file system really stored.
        const DWORD before = attributesOf(path);
        CHECK(store(path, c.after));
        CHECK(ReadFileData(path) == c.after);
        CHECK((attributesOf(path) & Seen) == (before & Seen));
        CHECK(FolderNames(dir.path()) == std::vector<std::string>{"zavezudoz.INI"});
    }
}

TEST_CASE("a new file") {
    const ScratchFolder dir;
    CHECK(store(dir / "zavezudoz.INI", "[A]\r\nx=1\r\n"));
    CHECK(ReadFileData(dir / "zavezudoz.INI") == "[A]\r\nx=1\r\n");
    // A new file must show none of these attributes, whatever a temporary file used on the way may
    // have had.
    CHECK((attributesOf(dir / "zavezudoz.INI") &
           (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY)) == 0);
    CHECK(FolderNames(dir.path()) == std::vector<std::string>{"zavezudoz.INI"});
    CHECK_FALSE(store(dir / "missing" / "zavezudoz.INI", "x"));
    // The failed store must not have made the missing folder either.
    CHECK_FALSE(fs::exists(dir / "missing"));
}

TEST_CASE("a file with the read-only attribute is never written") {
    const ScratchFolder dir;
    const fs::path path = dir / "zavezudoz.INI";
    REQUIRE(WriteFileData(path, "old"));
    // The attributes come after the content, since WriteFileData could not open the file for
    // writing once it is read-only.
    REQUIRE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    CHECK_FALSE(store(path, "new"));
    CHECK(ReadFileData(path) == "old");
    CHECK((attributesOf(path) & FILE_ATTRIBUTE_READONLY) != 0);
    // The refusal must also leave no temporary file behind.
    CHECK(FolderNames(dir.path()) == std::vector<std::string>{"zavezudoz.INI"});
}

TEST_CASE("neither a folder nor a device is written") {
    const ScratchFolder dir;
    REQUIRE(fs::create_directory(dir / "zavezudoz.INI"));
    CHECK_FALSE(store(dir / "zavezudoz.INI", "new"));
    CHECK(fs::is_directory(dir / "zavezudoz.INI"));
    // Unlike WriteDirectly, which accepts the NUL device, a store refuses it.
    CHECK_FALSE(store(dir / "NUL", "new"));
}

// Replacing would cut the second name off the content: both names see the new one.
TEST_CASE("a file with two names is written in place") {
    const ScratchFolder dir;
    const fs::path path = dir / "zavezudoz.INI";
    // 300 bytes shrink to 3, so writing in place has to cut the file too, or the old tail would
    // show under both names.
    REQUIRE(WriteFileData(path, std::string(300, 'o')));
    REQUIRE(::CreateHardLinkW((dir / "other name.ini").c_str(), path.c_str(), nullptr));
    CHECK(store(path, "new"));
    CHECK(ReadFileData(path) == "new");
    CHECK(ReadFileData(dir / "other name.ini") == "new");
    // A file moved over this name would be another file with a link count of 1, and the other name
    // would keep the old bytes. Identity and count together rule that out.
    CHECK(SameExistingFile(path, dir / "other name.ini") == true);
    CHECK(linksOf(path) == 2);
    CHECK(FolderNames(dir.path()) == std::vector<std::string>{"other name.ini", "zavezudoz.INI"});
}

// Another program's handle decides: one that shares the file for writing gets the new content
// (in place where it does not share it for deletion either), one that does not keeps the old.
TEST_CASE("a file another program holds open") {
    struct Case {
        const char* name;
        DWORD share;
        bool stored;
    };
    // A handle that does not share deletion keeps its file from being replaced or renamed, which
    // leaves writing in place as the way to store in the second case. Without shared writing, the
    // store has to fail.
    const Case cases[] = {
        {"sharing everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
        {"sharing reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"sharing reading only", FILE_SHARE_READ, false},
        {"sharing nothing", 0, false},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        const ScratchFolder dir;
        const fs::path path = dir / "zavezudoz.INI";
        REQUIRE(WriteFileData(path, std::string(50, 'o')));
        {
            // The inner block closes this handle before the content is read back; with a share of
            // 0, ReadFileData could not open the file while it lives.
            const Handle other = holdOpen(path, c.share);
            REQUIRE(other.valid());
            CHECK(store(path, "new") == c.stored);
        }
        CHECK(ReadFileData(path) == (c.stored ? "new" : std::string(50, 'o')));
        CHECK(FolderNames(dir.path()) == std::vector<std::string>{"zavezudoz.INI"});
    }
}

// Temporary files of interrupted stores go: this file's, by their exact name pattern, that
// nobody holds open; everything else stays.
TEST_CASE("leftovers of an interrupted store are removed") {
    // Cleaning up must not depend on the target: leftovers also go when the file itself was never
    // made.
    for (const bool exists : {false, true}) {
        INFO((exists ? "the file exists" : "a new file"));
        const ScratchFolder dir;
        const fs::path path = dir / "zavezudoz.INI";
        if (exists)
            REQUIRE(WriteFileData(path, "old"));
        // The pattern is a dot, the file's name, a dot and six characters. This name and the next
        // one fit and must go, the next one because letter case does not count. "toolong7" has
        // eight characters, so that file stays.
        REQUIRE(WriteFileData(dir / ".zavezudoz.INI.Ab12Cd", "[MIDI I/O]\nMIDIOutIDX=9\n[Sett"));
        REQUIRE(WriteFileData(dir / ".ZAVEZUDOZ.ini.Zz99zz", "another case"));
        REQUIRE(WriteFileData(dir / ".zavezudoz.INI.Ef34Gh", "a store in progress"));
        REQUIRE(WriteFileData(dir / ".zavezudoz.INI.toolong7", "another name"));
        REQUIRE(WriteFileData(dir / ".other.INI.Mn78Op", "another file's"));
        // Its name fits the pattern, but it is a folder, and only files are removed.
        REQUIRE(fs::create_directory(dir / ".zavezudoz.INI.Ij56Kl"));
        // Stands for a store still running. The handle does not share deletion, so Windows refuses
        // to delete the file, and it must stay open until the folder has been listed.
        const Handle live =
            Handle(::CreateFileW((dir / ".zavezudoz.INI.Ef34Gh").c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        REQUIRE(live.valid());
        CHECK(store(path, "new"));
        CHECK(ReadFileData(path) == "new");
        // In byte order, capitals before small letters. Of the names set up above, only the two
        // closed files that fit the pattern are gone.
        CHECK(FolderNames(dir.path()) ==
              std::vector<std::string>{".other.INI.Mn78Op", ".zavezudoz.INI.Ef34Gh",
                                       ".zavezudoz.INI.Ij56Kl", ".zavezudoz.INI.toolong7",
                                       "zavezudoz.INI"});
    }
}
