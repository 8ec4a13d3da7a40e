#include "platform/ProgramFolders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

#if defined(__APPLE__)
#include <cstdint>
#include <mach-o/dyld.h>
#endif

namespace fs = std::filesystem;

namespace {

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

} // namespace

FilePath ExecutableFolder() {
    return executablePath().parent_path();
}

// `${XDG_CONFIG_HOME:-$HOME/.config}`: a relative XDG_CONFIG_HOME is ignored, as the XDG base
// directory rules say; without HOME, the account's home folder.
FilePath UserConfigFolder() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return FilePath(std::string(xdg));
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
    return FilePath(home.empty() ? "/" : home) / ".config";
}

// Each folder of `$XDG_CONFIG_DIRS`, in its order (colon-separated, relative folders ignored as
// the XDG rules say; /etc/xdg when unset or empty).
std::vector<FilePath> SystemConfigFolders() {
    const char* env = std::getenv("XDG_CONFIG_DIRS");
    const std::string_view dirs = env && env[0] != '\0' ? env : "/etc/xdg";
    std::vector<FilePath> folders;
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string_view dir = dirs.substr(start, end - start);
        if (dir.starts_with('/'))
            folders.emplace_back(std::string(dir));
        start = end + 1;
    }
    return folders;
}
