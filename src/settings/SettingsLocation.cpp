#include "settings/SettingsLocation.h"

#include "platform/FolderEntries.h"
#include "platform/PathPresent.h"
#include "platform/PathText.h"
#include "platform/ProgramFolders.h"
#include "platform/WriteAccess.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view FileName = "zavezudoz.INI";
constexpr std::string_view FolderName = "zavezudoz";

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

// ASCII names in the system's letters: the same in either.
const FilePath::String& settingsFileName() {
    static const FilePath::String name(FileName.begin(), FileName.end());
    return name;
}

const FilePath::String& settingsFolderName() {
    static const FilePath::String name(FolderName.begin(), FolderName.end());
    return name;
}

bool isSettingsFileName(FilePath::View name) {
    return sameNameIgnoringCase<FilePath::Char>(name, settingsFileName());
}

// The settings file in `folder`: the exact name when it is there, else
// the first name in the order of its letters' codes that differs from it only in ASCII letter
// case, else the exact name. (Windows finds the exact name in any case itself.)
FilePath fileIn(const FilePath& folder) {
    const FilePath exact = folder / settingsFileName();
    if (PathPresent(exact))
        return exact;
    std::optional<FilePath::String> best;
    for (FilePath::String& name : FolderEntryNames(folder))
        if (isSettingsFileName(name) && (!best || name < *best))
            best = std::move(name);
    return best ? folder / *best : exact;
}

} // namespace

SettingsLocation::SettingsLocation(const std::string& file)
    : SettingsLocation(PathFromText(file)) {}

FilePath UserSettingsFolder() {
    const FilePath folder = UserConfigFolder();
    return folder.empty() ? folder : folder / settingsFolderName();
}

std::vector<FilePath> SystemSettingsFolders() {
    std::vector<FilePath> folders = SystemConfigFolders();
    for (FilePath& folder : folders)
        folder = folder / settingsFolderName();
    return folders;
}

std::vector<FilePath> SettingsFolders() {
    std::vector<FilePath> folders{ExecutableFolder(), UserSettingsFolder()};
    for (FilePath& folder : SystemSettingsFolders())
        folders.push_back(std::move(folder));
    return folders;
}

bool IsSettingsFileName(FilePath::View name) {
    return isSettingsFileName(name);
}

SettingsLocation LocateSettings(const FilePath& executableFolder, const FilePath& userFolder,
                                const std::vector<FilePath>& systemFolders) {
    const FilePath beside = fileIn(executableFolder);
    // The user's own install: a read-only file there still fails the write, as it always did.
    if ((PathPresent(beside) && MayWrite(beside)) || MayWrite(executableFolder) ||
        userFolder.empty())
        return {beside};
    const FilePath own = fileIn(userFolder);
    if (PathPresent(own))
        return {own};
    if (!PathPresent(beside))
        for (const FilePath& folder : systemFolders)
            if (const FilePath defaults = fileIn(folder); PathPresent(defaults))
                return {defaults, own};
    return {beside, own};
}

SettingsLocation LocateSettings() {
    return LocateSettings(ExecutableFolder(), UserSettingsFolder(), SystemSettingsFolders());
}
