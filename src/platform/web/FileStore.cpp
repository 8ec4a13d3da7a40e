#include "platform/FileStore.h"

#include <fstream>
#include <sys/stat.h>

// The page's files live in memory, for one user: they have no owners, links or access lists to
// keep, and no other program replaces them meanwhile, so the content is written into the file
// itself. A read-only file, or one that is not a regular file, is still never written.
bool StoreFile(const FilePath& path, std::span<const std::string_view> parts) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 &&
        (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
        return false;
    std::ofstream out(path.native(), std::ios::binary | std::ios::trunc);
    for (const std::string_view part : parts)
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
    out.close();
    return static_cast<bool>(out);
}
