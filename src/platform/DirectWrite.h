#pragma once

#include "platform/FilePath.h"

#include <string_view>
#include <system_error>

// Writes `bytes` straight into the file at `path`, replacing what it held, or into a new file with
// the permissions this user's new files get; without waiting on a FIFO that nobody reads. The
// system's reason when a step fails (the file may then hold part of the bytes), else none.
std::error_code WriteDirectly(const FilePath& path, std::string_view bytes);
