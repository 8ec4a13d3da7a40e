#pragma once

#include "platform/FilePath.h"

#include <string>
#include <vector>

// The files the command line reads and writes. Every failure is one line that names the path.

// The settings file a run reads. A named one (--settings) must exist; either must be a regular
// file that can be read (a directory, a device, a FIFO or /proc/self/mem is not). A missing
// default file is allowed: the defaults apply. Raises UsageError.
void CheckSettingsFile(const FilePath& path, bool named);

// True when `target` is `settings`, by any path, hard link or symbolic link, also when neither
// exists yet (a symbolic link that would create the settings file).
bool SameFile(const FilePath& target, const FilePath& settings);

// Writes the bytes to `target`, replacing what it held, without waiting on a FIFO that nobody
// reads. Refuses any of the settings files, and any name that the settings lookup would take in
// one of `settingsFolders`, in any letter case (UsageError); raises FileError with the path and
// the system's reason.
void WriteExport(const FilePath& target, const std::vector<FilePath>& settings,
                 const std::vector<FilePath>& settingsFolders, const std::string& bytes);
