#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The files the command line reads and writes. Every failure is one line that names the path.

// The settings file a run reads. A named one (--settings) must exist; either must be a regular
// file that can be read (a directory, a device, a FIFO or /proc/self/mem is not). A missing
// default file is allowed: the defaults apply. Raises UsageError.
void CheckSettingsFile(const std::filesystem::path& path, bool named);

// True when `target` is `settings`, by any path, hard link or symbolic link, also when neither
// exists yet (a symbolic link that would create the settings file).
bool SameFile(const std::filesystem::path& target, const std::filesystem::path& settings);

// Writes the bytes to `target`, replacing what it held, without waiting on a FIFO that nobody
// reads. Refuses any of the settings files, and any name that the settings lookup would take in
// one of `settingsFolders`, in any letter case (UsageError); raises FileError with the path and
// the system's reason.
void WriteExport(const std::filesystem::path& target,
                 const std::vector<std::filesystem::path>& settings,
                 const std::vector<std::filesystem::path>& settingsFolders,
                 const std::string& bytes);
