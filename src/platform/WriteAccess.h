#pragma once

#include <filesystem>

// Whether this process may write the file, or make and remove files in the folder, at `path`, as
// the system would judge the write itself (a read-only medium or a locked file included).
bool MayWrite(const std::filesystem::path& path);
