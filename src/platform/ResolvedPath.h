#pragma once

#include "platform/FilePath.h"

// The path made absolute and normal (no "." or ".." names, one separator between names), with
// every symbolic link followed, also a last one that leads nowhere yet; the path itself, made
// normal, when that cannot be worked out. For telling whether two paths would lead to one file
// that need not exist yet.
FilePath ResolvedPath(const FilePath& path);
