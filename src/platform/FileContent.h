#pragma once

#include "platform/FilePath.h"

#include <cstddef>
#include <memory>
#include <optional>

// The bytes of a whole file, in one buffer.
struct FileContent {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

// Reads the whole file at `path`; nothing when it cannot be read or is not a regular file (a
// folder, a device, a FIFO), which is found out without waiting for a writer. `exists` tells
// whether there is a file by that name at all.
std::optional<FileContent> ReadWholeFile(const FilePath& path, bool& exists);
