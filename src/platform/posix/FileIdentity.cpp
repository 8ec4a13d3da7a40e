#include "platform/FileIdentity.h"

#include <sys/stat.h>

// One file is one inode of one device, whatever leads to it.
std::optional<bool> SameExistingFile(const FilePath& a, const FilePath& b) {
    struct stat x {
    }, y{};
    if (::stat(a.c_str(), &x) != 0 || ::stat(b.c_str(), &y) != 0)
        return std::nullopt;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}
