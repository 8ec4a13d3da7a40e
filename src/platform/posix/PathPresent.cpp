#include "platform/PathPresent.h"

#include <sys/stat.h>

// The status of the name itself: a symbolic link is not followed.
bool PathPresent(const FilePath& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}
