#include "settings/SettingsLocation.h"

#include "platform/ProgramFolders.h"
#include "platform/WriteAccess.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view FileName = "zavezudoz.INI";

// ASCII letter case only, in the system's own letters (bytes on POSIX systems, UTF-16 units on
// Windows), so that a name is never converted and no name can fail to convert.
template <typename Char>
bool sameNameIgnoringCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    const auto lower = [](Char c) {
        return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](Char x, Char y) { return lower(x) == lower(y); });
}

bool isSettingsFileName(const fs::path::string_type& name) {
    const fs::path exact(FileName);
    return sameNameIgnoringCase<fs::path::value_type>(name, exact.native());
}

bool present(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// The settings file in `folder`: the exact name when it is there (or cannot be looked at), else
// the first name in the order of its letters' codes that differs from it only in ASCII letter
// case, else the exact name. (Windows finds the exact name in any case itself.)
fs::path fileIn(const fs::path& folder) {
    const fs::path exact = folder / FileName;
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(exact, ec).type();
    if (type != fs::file_type::not_found)
        return exact;
    std::optional<fs::path::string_type> best;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path::string_type name = it->path().filename().native();
        if (isSettingsFileName(name) && (!best || name < *best))
            best = name;
    }
    return best ? folder / *best : exact;
}

} // namespace

fs::path UserSettingsFolder() {
    const fs::path folder = UserConfigFolder();
    return folder.empty() ? folder : folder / "zavezudoz";
}

std::vector<fs::path> SystemSettingsFolders() {
    std::vector<fs::path> folders = SystemConfigFolders();
    for (fs::path& folder : folders)
        folder /= "zavezudoz";
    return folders;
}

std::vector<fs::path> SettingsFolders() {
    std::vector<fs::path> folders{ExecutableFolder(), UserSettingsFolder()};
    for (fs::path& folder : SystemSettingsFolders())
        folders.push_back(std::move(folder));
    return folders;
}

bool IsSettingsFileName(const fs::path& name) {
    return isSettingsFileName(name.native());
}

SettingsLocation LocateSettings(const fs::path& executableFolder, const fs::path& userFolder,
                                const std::vector<fs::path>& systemFolders) {
    const fs::path beside = fileIn(executableFolder);
    // The user's own install: a read-only file there still fails the write, as it always did.
    if ((present(beside) && MayWrite(beside)) || MayWrite(executableFolder) || userFolder.empty())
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
    return LocateSettings(ExecutableFolder(), UserSettingsFolder(), SystemSettingsFolders());
}
