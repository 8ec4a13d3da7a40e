#include "platform/WriteAccess.h"

#include <fcntl.h>
#include <unistd.h>

// With the effective ids, as a write would be checked; the kernel also answers for read-only file
// systems and immutable files.
bool MayWrite(const FilePath& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}
