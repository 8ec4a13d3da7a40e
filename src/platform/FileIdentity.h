#pragma once

#include "platform/FilePath.h"

#include <optional>

// Whether `a` and `b` lead to the same file (or folder), by any name, hard link or symbolic link;
// nothing when either cannot be looked at (missing, or not open to this user).
std::optional<bool> SameExistingFile(const FilePath& a, const FilePath& b);
