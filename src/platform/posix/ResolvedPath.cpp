/*
 * Follows links at the path's last name one by one, then lets the library resolve the folder, so
 * that the file itself need not exist.
 */
#include "platform/ResolvedPath.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

FilePath ResolvedPath(const FilePath& original) {
    fs::path path = original.native();
    std::error_code ec;
    for (int hop = 0; hop < 40 && fs::is_symlink(path, ec); ++hop) {
        const fs::path target = fs::read_symlink(path, ec);
        if (ec)
            break;
        // A relative target counts from the link's own folder, not from the working directory.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const fs::path folder = fs::weakly_canonical(parent, ec);
    return ec ? path.lexically_normal() : (folder / path.filename()).lexically_normal();
}
