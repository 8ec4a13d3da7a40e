#pragma once

#include "platform/FilePath.h"

#include <system_error>

// What a look at a file that is to be read found.
struct ReadableCheck {
    enum class State {
        Readable,   // a regular file whose content can be read
        Missing,    // nothing by that name
        Folder,     // a folder
        NotRegular, // a device, a FIFO, a socket
        Unreadable, // it cannot be looked at, opened or read: `error` tells why
    };
    State state;
    std::error_code error;
};

// Checks that `path` names a regular file that can be read, without waiting on a FIFO that has
// just taken its place, and by a first read, which shows files that open but cannot be read.
ReadableCheck CheckReadableFile(const FilePath& path);
