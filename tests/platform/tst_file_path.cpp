// The path type of the platform layer: its steps on names (tables of cases, on every system, and
// the Windows forms on Windows), its conversion to and from UTF-8, and the calls that look at real
// folders through it.
#include "platform/FilePath.h"
#include "platform/FolderEntries.h"
#include "platform/PathPresent.h"
#include "platform/PathText.h"
#include "platform/ResolvedPath.h"
#include "support/ScratchFolder.h"
#include "support/UnitTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every literal in the tables goes in through PathFromText and results come back through text(),
// so expectations are written in UTF-8 on each system and a fault in either conversion shows up
// here too.
FilePath path(const std::string& utf8) {
    return PathFromText(utf8);
}

std::string text(const FilePath& p) {
    return PathText(p);
}

#ifdef _WIN32
// The separator that joining inserts. Separators already present in the input are not rewritten to
// it, which is why expected values mix "/" and "\" on Windows.
constexpr const char* Sep = "\\";
#else
constexpr const char* Sep = "/";
#endif

// `a/b` with the system's own separator where the path type puts one.
std::string joined(const std::string& a, const std::string& b) {
    return a + Sep + b;
}

// One path with its expected split. There is no column for HasParent(), because the test derives
// it from parent being non-empty.
struct ParentCase {
    const char* path;
    const char* parent;
    const char* fileName;
};

// "/" separates on every system; the type keeps the separators it was given.
const ParentCase CommonParents[] = {
    {"", "", ""},         {"name", "", "name"}, {"a/b", "a", "b"},   {"a/b/c.INI", "a/b", "c.INI"},
    {"a//b", "a", "b"},   {"a/b/", "a/b", ""}, // a trailing separator ends an empty name
    {"a/b//", "a/b", ""}, {"./x", ".", "x"},    {"../x", "..", "x"}, {"a/..", "a", ".."},
};

#ifdef _WIN32
// A root is its own parent with an empty last name, so code that climbs by Parent() must stop when
// the result equals the path, not only when it is empty. The drive root keeps its separator
// ("C:\a" gives "C:\"), while a share loses it ("\\server\share\x" gives "\\server\share").
const ParentCase SystemParents[] = {
    {"C:\\", "C:\\", ""},
    {"C:\\a", "C:\\", "a"},
    {"C:/a", "C:/", "a"},
    {"C:\\a\\b", "C:\\a", "b"},
    {"C:\\a/b", "C:\\a", "b"},
    {"C:", "C:", ""},
    {"C:a", "C:", "a"},
    {"\\a", "\\", "a"},
    {"\\\\server\\share\\x", "\\\\server\\share", "x"},
    {"\\\\?\\C:\\x\\y", "\\\\?\\C:\\x", "y"},
};
#else
// Leading slashes belong to the root and are kept, so "//a" has the parent "//", whereas the
// doubled slash inside "a//b" is dropped from the parent "a".
const ParentCase SystemParents[] = {
    {"/", "/", ""},      {"/a", "/", "a"},     {"//a", "//", "a"},
    {"/a/b", "/a", "b"}, {"a\\b", "", "a\\b"}, // a backslash is a letter here
};
#endif

// The expected text is an owning string because joined() builds it at run time; a const char* to
// that temporary would dangle.
struct JoinCase {
    const char* folder;
    const char* name;
    std::string joined;
};

// Joining an empty name is not a no-op: "a" and "" give "a" plus a separator, a path whose last
// name is empty.
std::vector<JoinCase> joinCases() {
    std::vector<JoinCase> cases = {
        {"", "x", "x"},
        {"a", "x", joined("a", "x")},
        {"a/b", "x.INI", joined("a/b", "x.INI")},
        {"a/", "x", "a/x"}, // no second separator
        {"a", "x/y", joined("a", "x/y")},
        {"a", "", joined("a", "")},
    };
#ifdef _WIN32
    // No separator is put after a bare drive: "C:x" is relative to the current folder of that
    // drive, while "C:\x" would start at its root.
    cases.push_back({"C:", "x", "C:x"});
    cases.push_back({"C:\\", "x", "C:\\x"});
    cases.push_back({"C:\\a", "D:\\x", "D:\\x"});       // a drive of its own
    cases.push_back({"C:\\a", "\\x", "C:\\x"});         // rooted: keeps the drive
    cases.push_back({"C:\\a", "\\\\s\\t", "\\\\s\\t"}); // a share
    cases.push_back({"a\\", "x", "a\\x"});
#else
    // The root already ends in a separator, so none is added and the result is not "//x".
    cases.push_back({"/", "x", "/x"});
    cases.push_back({"/a", "/x", "/x"}); // absolute: replaces
#endif
    return cases;
}

} // namespace

TEST_CASE("a path's parent and last name") {
    std::vector<ParentCase> cases(std::begin(CommonParents), std::end(CommonParents));
    cases.insert(cases.end(), std::begin(SystemParents), std::end(SystemParents));
    for (const ParentCase& c : cases) {
        INFO("path: ", c.path);
        const FilePath p = path(c.path);
        CHECK(text(p.Parent()) == c.parent);
        CHECK(text(FilePath(FilePath::String(p.FileName()))) == c.fileName);
        // "name" has no parent, but "/" does, since a root's parent is the root itself.
        CHECK(p.HasParent() == (std::string(c.parent) != ""));
    }
}

TEST_CASE("joining a name to a folder") {
    for (const JoinCase& c : joinCases()) {
        INFO("folder: ", c.folder, ", name: ", c.name);
        CHECK(text(path(c.folder) / path(c.name)) == c.joined);
        FilePath p = path(c.folder);
        // The appending operator is given the native string rather than a FilePath, and must agree
        // with operator/ in every case, including those where the name replaces the folder.
        p /= path(c.name).native();
        CHECK(text(p) == c.joined);
    }
}

// Joining and splitting undo each other for plain relative folders and single names. It would not
// hold for a folder with a trailing separator: "a/" joined with "x" has the parent "a".
TEST_CASE("a joined name is the last name, and its folder the parent") {
    for (const char* folder : {"a", "a/b", "x.d/y"})
        for (const char* name : {"zavezudoz.INI", "n", ".hidden"}) {
            INFO(folder, " and ", name);
            const FilePath p = path(folder) / path(name);
            CHECK(text(p.Parent()) == folder);
            CHECK(text(FilePath(FilePath::String(p.FileName()))) == name);
        }
}

TEST_CASE("absolute paths") {
    struct Case {
        const char* path;
        bool absolute;
    };
    // On Windows a path is absolute only with both a drive or share and a root, so "C:a" and "\a"
    // are not; elsewhere a leading slash is enough.
    const Case cases[] = {
        {"", false},     {"a", false},   {"a/b", false},
#ifdef _WIN32
        {"C:\\a", true}, {"C:/a", true}, {"C:", false},           {"C:a", false},
        {"\\a", false},  {"/a", false},  {"\\\\server\\x", true}, {"\\\\?\\C:\\x", true},
#else
        {"/", true}, {"/a", true}, {"//a", true},
#endif
    };
    for (const Case& c : cases) {
        INFO("path: ", c.path);
        CHECK(path(c.path).IsAbsolute() == c.absolute);
    }
}

TEST_CASE("names beyond ASCII and long paths keep every letter") {
    const std::string names[] = {
        "Grüße", "Καλημέρα", "設定",
        "\xF0\x9F\x8E\xB9 keys", // U+1F3B9: two UTF-16 units on Windows
    };
    for (const std::string& name : names) {
        INFO("name: ", name);
        const FilePath folder = path("base") / path(name);
        const FilePath file = folder / path(name + ".INI");
        CHECK(text(file) == joined(joined("base", name), name + ".INI"));
        CHECK(text(file.Parent()) == text(folder));
        CHECK(text(FilePath(FilePath::String(file.FileName()))) == name + ".INI");
        // Converting to UTF-8 and back must give an equal path, so no letter may be replaced on
        // the way.
        CHECK(path(text(file)) == file);
    }
    // Windows takes 32767 letters with the long-path prefix; 300 names of 100.
    FilePath deep = path("root");
    std::string expected = "root";
    const std::string name(100, 'n');
    // Each round adds a separator and 100 letters: 4 + 300 * 101 = 30304 letters, which stays
    // below the Windows limit.
    for (int i = 0; i < 300; ++i) {
        deep = deep / path(name);
        expected = joined(expected, name);
    }
    CHECK(text(deep) == expected);
    // Cutting the last name and its separator, 101 letters, leaves the path as it was after 299
    // rounds.
    CHECK(text(deep.Parent()) == expected.substr(0, expected.size() - name.size() - 1));
    CHECK(deep.FileName().size() == name.size());
}

TEST_CASE("the path type takes a standard path as it is") {
    // The copy-initialisation below compiles only while a standard path converts to FilePath
    // implicitly.
    const fs::path standard = fs::path("a") / "b";
    const FilePath p = standard;
    CHECK(p.native() == standard.native());
    CHECK(p == FilePath(standard.native()));
}

TEST_CASE("looking at real folders through the path type") {
    const ScratchFolder dir;
    const FilePath folder = dir.path();
    const std::string names[] = {"plain.INI", "Grüße.txt", "\xF0\x9F\x8E\xB9.ini"};
    // The files are opened by their native names, so the wide form is used on Windows and no code
    // page can alter the letters. Each temporary stream closes at the end of its statement.
    for (const std::string& name : names)
        std::ofstream(fs::path((folder / path(name)).native())) << "x";
    fs::create_directory(fs::path((folder / path("sub")).native()));

    SUBCASE("what is present") {
        for (const std::string& name : names) {
            INFO("name: ", name);
            CHECK(PathPresent(folder / path(name)));
        }
        CHECK(PathPresent(folder / path("sub")));
        CHECK(PathPresent(folder));
        CHECK_FALSE(PathPresent(folder / path("missing")));
        // A missing folder in the middle of the path also answers false instead of raising an
        // error.
        CHECK_FALSE(PathPresent(folder / path("missing") / path("deeper")));
    }

    SUBCASE("the names in a folder") {
        std::vector<std::string> found;
        for (const FilePath::String& name : FolderEntryNames(folder))
            found.push_back(text(FilePath(name)));
        // Folder listings come in no promised order, so both sides are sorted before comparing.
        // The exact match also shows that "." and ".." are not listed.
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected(std::begin(names), std::end(names));
        expected.push_back("sub");
        std::sort(expected.begin(), expected.end());
        CHECK(found == expected);
        CHECK(FolderEntryNames(folder / path("missing")).empty());
        CHECK(FolderEntryNames(folder / path(names[0])).empty()); // a file is no folder
    }

    SUBCASE("resolved paths lead to one file by either name") {
        const FilePath file = folder / path(names[1]);
        // The detour through ".." needs the real folder sub, since some systems look up each step
        // on disk.
        const FilePath roundabout = folder / path("sub") / path("..") / path(names[1]);
        CHECK(ResolvedPath(file) == ResolvedPath(roundabout));
        CHECK(ResolvedPath(roundabout).IsAbsolute());
        CHECK(text(FilePath(FilePath::String(ResolvedPath(roundabout).FileName()))) == names[1]);
        // A file that does not exist yet, in a folder reached two ways.
        const FilePath fresh = folder / path("sub") / path("new.INI");
        // Taken step by step, sub/./../sub/new.INI comes back to sub/new.INI.
        const FilePath freshRoundabout =
            folder / path("sub") / path(".") / path("..") / path("sub") / path("new.INI");
        CHECK(ResolvedPath(fresh) == ResolvedPath(freshRoundabout));
        // The equalities alone do not show that different files keep different resolved paths.
        CHECK_FALSE(ResolvedPath(fresh) == ResolvedPath(file));
    }
}

TEST_CASE("UTF-8 text names the system's own letters") {
    struct Case {
        const char* utf8;
        FilePath::String native;
    };
#ifdef _WIN32
    // Separators pass through unchanged in both directions. The last case is one code point
    // outside the basic plane, stored as the two units D83C DFB9.
    const Case cases[] = {
        {"", L""},
        {"a\\b/c", L"a\\b/c"},
        {"J\xC3\xB6rg", L"J\u00F6rg"},
        {"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", L"\u043A\u043B\u044E\u0447"},
        {"\xF0\x9F\x8E\xB9.INI", L"\U0001F3B9.INI"},
    };
#else
    // The native form is plain bytes here, so even text that is not valid UTF-8 must survive both
    // ways.
    const Case cases[] = {
        {"", ""},
        {"a\\b/c", "a\\b/c"},
        {"J\xC3\xB6rg", "J\xC3\xB6rg"},
        {"\xFF not UTF-8", "\xFF not UTF-8"}, // bytes as they are
    };
#endif
    for (const Case& c : cases) {
        INFO("text: ", c.utf8);
        CHECK(PathFromText(c.utf8).native() == c.native);
        CHECK(PathText(FilePath(c.native)) == c.utf8);
    }
}
