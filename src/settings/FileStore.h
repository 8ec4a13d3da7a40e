#pragma once

#include <filesystem>
#include <span>
#include <string_view>

// Stores `parts`, joined, as the whole content of the file at `path` (a symbolic link is followed
// and stays a link), keeping the file's identity. Through a temporary file beside it and a rename
// only where that changes nothing the user can see: the folder is writable, the file has one link,
// this user owns it, and its mode, group and access list can be kept. Otherwise in place: one write
// of the whole content, truncated to it, flushed. A new file is made through the temporary file
// with mode 0666 less the umask. Temporary files that an interrupted write left beside the file
// are removed. A file without any write permission bit, or that is not a regular file, is never
// written. False on failure; the file then holds its old content, except for an in-place write
// that failed midway.
bool StoreFile(const std::filesystem::path& path, std::span<const std::string_view> parts);
