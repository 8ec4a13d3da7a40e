// The settings file over real files, where POSIX systems have more to keep or to refuse:
// permission bits, folders the user may not write, symbolic links, the file-size limit and a
// writer killed midway.
#include "settings/EIniFileException.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsFileTexts.h"
#include "support/DeviceSettingsText.h"
#include "support/FileData.h"
#include "support/ScratchFolder.h"
#include "support/SettingsWriteError.h"
#include "support/UnitTest.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SettingsPath {
    ScratchFolder dir;
    const fs::path path = dir / "zavezudoz.INI";
};

// Permission bits of a file (not following links).
int mode(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Waits at most `limit` for the child; kills it when it is still running then. The status, or
// nothing when it did not end in time.
std::optional<int> waitFor(pid_t child, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            return status;
        if (done < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() > end) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

TEST_CASE("a new file gets the permissions of this user's new files") {
    const SettingsPath s;
    WriteSettings(s.path, TDeviceSettings{});
    CHECK(ReadFileData(s.path) == TenLines);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    CHECK(mode(s.path) == int(0666 & ~mask));
}

TEST_CASE("a read-only file keeps its permissions") {
    const SettingsPath s;
    const std::string old = Fill(Rich, TDeviceSettings{});
    REQUIRE(WriteFileData(s.path, old));
    REQUIRE(::chmod(s.path.c_str(), 0444) == 0);
    CHECK(SettingsWriteError(s.path, Varied) == "Unable to write to " + s.path.string());
    CHECK(ReadFileData(s.path) == old);
    CHECK(mode(s.path) == 0444);
}

TEST_CASE("a folder where the file cannot be made") {
    // Permissions do not bind root; /proc refuses new files to everyone.
    const ScratchFolder locked;
    fs::path target = locked / "zavezudoz.INI";
    if (::geteuid() == 0)
        target = "/proc/zavezudoz.INI";
    else
        REQUIRE(::chmod(locked.path().c_str(), 0500) == 0);
    CHECK(SettingsWriteError(target, Varied) == "Unable to write to " + target.string());
    CHECK_FALSE(fs::exists(target));
    REQUIRE(::chmod(locked.path().c_str(), 0700) == 0);
    CHECK(namesIn(locked.path()).empty());
}

TEST_CASE("permissions and links kept") {
    const SettingsPath s;
    const fs::path target = s.dir / "real.ini";
    REQUIRE(WriteFileData(target, TenLines));
    REQUIRE(::chmod(target.c_str(), 0640) == 0);
    fs::create_symlink("real.ini", s.path); // relative link, as users make them
    WriteSettings(s.path, Varied);
    CHECK(fs::is_symlink(s.path));
    CHECK(ReadSettings(target) == Varied);
    CHECK(mode(target) == 0640);
}

// A write that fails on the way (here: the file-size limit stops it) raises and leaves the old
// file byte for byte, with no temporary file left behind.
TEST_CASE("a failed write keeps the old file") {
    const SettingsPath s;
    const std::string old = Fill(Rich, TDeviceSettings{}) + std::string(20000, 'z');
    REQUIRE(WriteFileData(s.path, old));
    struct rlimit saved {};
    REQUIRE(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const rlim_t limit : {rlim_t(0), rlim_t(1), rlim_t(4096), rlim_t(old.size() - 1)}) {
        CAPTURE(limit);
        struct rlimit small = saved;
        small.rlim_cur = limit;
        REQUIRE(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        const std::string error = SettingsWriteError(s.path, Varied);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        CHECK(error == "Unable to write to " + s.path.string());
        CHECK(ReadFileData(s.path) == old);
    }
    std::signal(SIGXFSZ, oldHandler);
    CHECK(namesIn(s.dir.path()) == std::vector<std::string>{"zavezudoz.INI"});
}

// A process killed at any point of a write leaves the old file or the new one, never a torn one.
TEST_CASE("a killed writer leaves the old file or the new one") {
    const SettingsPath s;
    const std::string old = Fill(Rich, TDeviceSettings{}) + std::string(10000, 'z');
    const std::string next = Fill(Rich, Varied) + std::string(10000, 'z');
    for (rlim_t limit = 0; limit < rlim_t(old.size()); limit += 997) {
        CAPTURE(limit);
        REQUIRE(WriteFileData(s.path, old));
        const pid_t child = ::fork();
        REQUIRE(child >= 0);
        if (child == 0) {
            // The default action of SIGXFSZ kills the writer as it crosses the limit.
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit small {
                limit, RLIM_INFINITY
            };
            ::setrlimit(RLIMIT_FSIZE, &small);
            try {
                WriteSettings(s.path, Varied);
            } catch (...) {
            }
            ::_exit(0);
        }
        const std::optional<int> status = waitFor(child, std::chrono::seconds(30));
        REQUIRE_MESSAGE(status.has_value(), "the writer ", child, " was still running after 30 s");
        CHECK(WIFSIGNALED(*status));
        CHECK(ReadFileData(s.path) == old);
    }
    WriteSettings(s.path, Varied);
    CHECK(ReadFileData(s.path) == next);
}
