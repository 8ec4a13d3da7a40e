/*
 * Lists a folder through one directory stream, which its owner closes on every way out.
 */
#include "platform/FolderEntries.h"

#include <dirent.h>
#include <memory>
#include <string_view>

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

} // namespace

std::vector<FilePath::String> FolderEntryNames(const FilePath& folder) {
    std::vector<FilePath::String> names;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // Copied at once, as the next readdir() may overwrite the entry that `name` points into.
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}
