#pragma once

#include "platform/FilePath.h"

#include <vector>

// The names in `folder` ("." and ".." left out), in the system's order; none when it cannot be
// read.
std::vector<FilePath::String> FolderEntryNames(const FilePath& folder);
