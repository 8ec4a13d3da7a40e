#pragma once

#include "platform/FilePath.h"

#include <span>
#include <string_view>

// Stores `parts`, joined, as the whole content of the file at `path` (a symbolic link is followed
// and stays a link), keeping everything else the user can see of the file: its owner, its
// permissions and its other names. The new content replaces the old one at once, through a
// temporary file in the same folder, wherever that keeps all of these; otherwise it is written
// into the file itself and flushed. A new file gets the permissions this user's new files get.
// Temporary files that an interrupted store left beside the file are removed. A read-only file,
// or one that is not a regular file, is never written. False on failure; the file then holds its
// old content, except after a failure midway through a write into the file itself.
bool StoreFile(const FilePath& path, std::span<const std::string_view> parts);
