#pragma once

#include "platform/FilePath.h"

#include <string>
#include <vector>

// Where the settings are read and where they are written. The two differ only for a first write
// of the per-user copy, which starts from the content of the file read.
struct SettingsLocation {
    // One file, read and written.
    SettingsLocation(FilePath file)
        : read(file)
        , write(std::move(file)) {}
    // A file named in UTF-8.
    SettingsLocation(const std::string& file);
    // One file, by another path type of the system's own string (std::filesystem::path in tests
    // and tools).
    template <typename Path>
    requires NativePath<Path, FilePath::String> SettingsLocation(const Path& file)
        : SettingsLocation(FilePath(file)) {}
    SettingsLocation(FilePath readFrom, FilePath writeTo)
        : read(std::move(readFrom))
        , write(std::move(writeTo)) {}

    FilePath read;
    FilePath write;

    bool operator==(const SettingsLocation&) const = default;
};

// "zavezudoz.INI" beside the running executable (not in the current directory) when this user may
// write it there: the file is writable, or its folder is (or the system names no per-user folder).
// Otherwise the per-user copy in UserSettingsFolder(), read in preference once it exists;
// until then the file beside the executable is read and the first write starts from it, or, with
// no file beside the executable, the first administrator's file of SystemSettingsFolders() there
// is. In each folder a file whose name differs only in letter case stands in for a missing exact
// name. Worked out afresh at every call.
SettingsLocation LocateSettings();

// The same rules for the given folders.
SettingsLocation LocateSettings(const FilePath& executableFolder, const FilePath& userFolder,
                                const std::vector<FilePath>& systemFolders = {});

// The administrators' folders: `zavezudoz` in each folder where the system keeps programs'
// default settings, in its order (on Linux those of `$XDG_CONFIG_DIRS`, colon-separated, relative
// folders ignored; /etc/xdg when unset or empty; none on Windows, where the administrator's file
// is the one beside the executable).
std::vector<FilePath> SystemSettingsFolders();

// Every folder the lookup looks into: beside the executable, the per-user folder, then the
// administrators' folders.
std::vector<FilePath> SettingsFolders();

// True for the settings file's name in any ASCII letter case, as the lookup takes it.
bool IsSettingsFileName(FilePath::View name);

// The per-user folder: `zavezudoz` in the folder where this user's programs keep their settings
// (on Linux `${XDG_CONFIG_HOME:-$HOME/.config}`; a relative XDG_CONFIG_HOME is ignored, as the XDG
// base directory rules say; without HOME, the account's home folder; on Windows the roaming
// application-data folder, %APPDATA%). Empty when the system names no such folder.
FilePath UserSettingsFolder();
