/*
 * Gives mode 0700 at creation, so the folder never stands open to others.
 */
#include "platform/PrivateFolder.h"

#include <sys/stat.h>

bool MakePrivateFolder(const FilePath& path) {
    return ::mkdir(path.c_str(), 0700) == 0;
}
