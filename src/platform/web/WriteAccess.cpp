#include "platform/WriteAccess.h"

#include <unistd.h>

// The page's one user: the permission bits decide (emscripten's faccessat knows no effective ids).
bool MayWrite(const FilePath& path) {
    return ::access(path.c_str(), W_OK) == 0;
}
