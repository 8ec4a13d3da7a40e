#include "cli/CliFiles.h"

#include "cli/CliRequest.h"
#include "cli/FileError.h"
#include "platform/DirectWrite.h"
#include "platform/FileIdentity.h"
#include "platform/PathText.h"
#include "platform/ReadableFile.h"
#include "settings/SettingsLocation.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The path with every symbolic link followed, also a last one that points nowhere yet, made
// absolute and normal; the path itself when it cannot be worked out.
fs::path resolved(fs::path path) {
    std::error_code ec;
    for (int hop = 0; hop < 40 && fs::is_symlink(path, ec); ++hop) {
        const fs::path target = fs::read_symlink(path, ec);
        if (ec)
            break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const fs::path folder = fs::weakly_canonical(parent, ec);
    return ec ? path.lexically_normal() : (folder / path.filename()).lexically_normal();
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    if (const std::optional<bool> same = SameExistingFile(a, b))
        return *same;
    std::error_code ec;
    return fs::weakly_canonical(a, ec).lexically_normal() ==
           fs::weakly_canonical(b, ec).lexically_normal();
}

// True when the lookup would find `path` in one of `folders`: the settings file's name in any
// letter case, in one of them by any path.
bool foundAsSettings(const fs::path& path, const std::vector<fs::path>& folders) {
    if (!IsSettingsFileName(path.filename()))
        return false;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return std::any_of(folders.begin(), folders.end(),
                       [&](const fs::path& f) { return sameFolder(folder, f); });
}

} // namespace

void CheckSettingsFile(const fs::path& path, bool named) {
    const std::string name = "the settings file " + PathText(path);
    const ReadableCheck check = CheckReadableFile(path);
    switch (check.state) {
    case ReadableCheck::State::Readable:
        return;
    case ReadableCheck::State::Missing:
        if (!named)
            return;
        throw UsageError(name + " does not exist");
    case ReadableCheck::State::Folder:
        throw UsageError(name + " is a directory");
    case ReadableCheck::State::NotRegular:
        throw UsageError(name + " is not a regular file");
    case ReadableCheck::State::Unreadable:
        throw UsageError(name + " cannot be read: " + check.error.message());
    }
}

bool SameFile(const fs::path& target, const fs::path& settings) {
    if (const std::optional<bool> same = SameExistingFile(target, settings))
        return *same;
    return resolved(target) == resolved(settings);
}

void WriteExport(const fs::path& target, const std::vector<fs::path>& settings,
                 const std::vector<fs::path>& settingsFolders, const std::string& bytes) {
    for (const fs::path& file : settings)
        if (SameFile(target, file))
            throw UsageError("will not write " + PathText(target) + ": it is the settings file " +
                             PathText(file) + ", which dodoraz never writes");
    // A new file under a name the lookup takes, in any letter case, would be read as the
    // settings file from then on: by its own name and by the one its links lead to.
    if (foundAsSettings(target, settingsFolders) ||
        foundAsSettings(resolved(target), settingsFolders))
        throw UsageError("will not write " + PathText(target) +
                         ": the window would take it for its settings file, which dodoraz "
                         "never writes");
    if (const std::error_code error = WriteDirectly(target, bytes))
        throw FileError("cannot write " + PathText(target) + ": " + error.message());
}
