#pragma once

#include "platform/FilePath.h"

// Whether this process may write the file, or make and remove files in the folder, at `path`, as
// the system would judge the write itself (a read-only medium or a locked file included).
bool MayWrite(const FilePath& path);
