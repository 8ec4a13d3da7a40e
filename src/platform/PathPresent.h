#pragma once

#include "platform/FilePath.h"

// Whether anything is there by the name `path`: a file, a folder, a device, or a symbolic link,
// also one that leads nowhere. False also when it cannot be looked at.
bool PathPresent(const FilePath& path);
