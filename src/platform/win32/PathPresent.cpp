#include "platform/PathPresent.h"

#include <windows.h>

// The attributes of the name itself: a symbolic link is not followed.
bool PathPresent(const FilePath& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
