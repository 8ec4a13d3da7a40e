#include "cli/CliFiles.h"

#include "cli/CliRequest.h"
#include "cli/FileError.h"
#include "platform/DirectWrite.h"
#include "platform/FileIdentity.h"
#include "platform/PathText.h"
#include "platform/ReadableFile.h"
#include "platform/ResolvedPath.h"
#include "settings/SettingsLocation.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace {

bool sameFolder(const FilePath& a, const FilePath& b) {
    if (const std::optional<bool> same = SameExistingFile(a, b))
        return *same;
    return ResolvedPath(a) == ResolvedPath(b);
}

// True when the lookup would find `path` in one of `folders`: the settings file's name in any
// letter case, in one of them by any path.
bool foundAsSettings(const FilePath& path, const std::vector<FilePath>& folders) {
    if (!IsSettingsFileName(path.FileName()))
        return false;
    const FilePath folder = path.HasParent() ? path.Parent() : PathFromText(".");
    return std::any_of(folders.begin(), folders.end(),
                       [&](const FilePath& f) { return sameFolder(folder, f); });
}

} // namespace

void CheckSettingsFile(const FilePath& path, bool named) {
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

bool SameFile(const FilePath& target, const FilePath& settings) {
    if (const std::optional<bool> same = SameExistingFile(target, settings))
        return *same;
    return ResolvedPath(target) == ResolvedPath(settings);
}

void WriteExport(const FilePath& target, const std::vector<FilePath>& settings,
                 const std::vector<FilePath>& settingsFolders, const std::string& bytes) {
    for (const FilePath& file : settings)
        if (SameFile(target, file))
            throw UsageError("will not write " + PathText(target) + ": it is the settings file " +
                             PathText(file) + ", which dodoraz never writes");
    // A new file under a name the lookup takes, in any letter case, would be read as the
    // settings file from then on: by its own name and by the one its links lead to.
    if (foundAsSettings(target, settingsFolders) ||
        foundAsSettings(ResolvedPath(target), settingsFolders))
        throw UsageError("will not write " + PathText(target) +
                         ": the window would take it for its settings file, which dodoraz "
                         "never writes");
    if (const std::error_code error = WriteDirectly(target, bytes))
        throw FileError("cannot write " + PathText(target) + ": " + error.message());
}
