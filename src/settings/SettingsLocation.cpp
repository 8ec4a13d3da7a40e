#include "settings/SettingsLocation.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::string_view FileName = "zavezudoz.INI";

fs::path executablePath() {
#if defined(__APPLE__)
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    _NSGetExecutablePath(buffer.data(), &size);
    return fs::path(buffer.c_str());
#else
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
#endif
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

bool present(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// The settings file in `folder`: the exact name when it is there (or cannot be looked at), else
// the first name in byte order that differs from it only in ASCII letter case, else the exact name.
fs::path fileIn(const fs::path& folder) {
    const fs::path exact = folder / FileName;
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(exact, ec).type();
    if (type != fs::file_type::not_found)
        return exact;
    std::optional<std::string> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (sameNameIgnoringCase(name, FileName) && (!best || name < *best))
            best = name;
    }
    return best ? folder / *best : exact;
}

// Permission as this process has it (effective ids), including read-only file systems and
// immutable files.
bool mayWrite(const fs::path& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

} // namespace

fs::path UserSettingsFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return fs::path(xdg) / "zavezudoz";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] != '\0') {
        home = env;
    } else {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            home = found->pw_dir;
    }
    return fs::path(home.empty() ? "/" : home) / ".config" / "zavezudoz";
}

std::vector<fs::path> SystemSettingsFolders() {
    const char* env = std::getenv("XDG_CONFIG_DIRS");
    const std::string_view dirs = env && env[0] != '\0' ? env : "/etc/xdg";
    std::vector<fs::path> folders;
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string_view dir = dirs.substr(start, end - start);
        if (dir.starts_with('/')) // relative ones are ignored, as the XDG rules say
            folders.push_back(fs::path(dir) / "zavezudoz");
        start = end + 1;
    }
    return folders;
}

std::vector<fs::path> SettingsFolders() {
    std::vector<fs::path> folders{executablePath().parent_path(), UserSettingsFolder()};
    for (fs::path& folder : SystemSettingsFolders())
        folders.push_back(std::move(folder));
    return folders;
}

bool IsSettingsFileName(std::string_view name) {
    return sameNameIgnoringCase(name, FileName);
}

SettingsLocation LocateSettings(const fs::path& executableFolder, const fs::path& userFolder,
                                const std::vector<fs::path>& systemFolders) {
    const fs::path beside = fileIn(executableFolder);
    // The user's own install: a read-only file there still fails the write, as it always did.
    if ((present(beside) && mayWrite(beside)) || mayWrite(executableFolder))
        return {beside};
    const fs::path own = fileIn(userFolder);
    if (present(own))
        return {own};
    if (!present(beside))
        for (const fs::path& folder : systemFolders)
            if (const fs::path defaults = fileIn(folder); present(defaults))
                return {defaults, own};
    return {beside, own};
}

SettingsLocation LocateSettings() {
    return LocateSettings(executablePath().parent_path(), UserSettingsFolder(),
                          SystemSettingsFolders());
}
