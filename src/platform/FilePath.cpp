/*
 * Takes paths apart and joins them as text alone, without asking the file system. The cuts rest on
 * the root: rootNameLength() measures a drive or server, rootLength() adds the separators after
 * it, and fileNameStart() searches back no further than that. Parent() and FileName() therefore
 * cut behind the root, never inside it.
 */
#include "platform/FilePath.h"

namespace {

using Char = FilePath::Char;
using View = FilePath::View;

bool isSeparator(Char c) {
#ifdef _WIN32
    return c == L'/' || c == L'\\';
#else
    return c == '/';
#endif
}

// The length of the root's name: a drive ("C:") or a share's server ("\\server", "\\?") on
// Windows; none on POSIX systems, where a root is separators alone.
std::size_t rootNameLength(View path) {
#ifdef _WIN32
    if (path.size() >= 2 && path[1] == L':' &&
        ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')))
        return 2;
    // A third separator rules out a server name: such a path is rooted but has no root name.
    if (path.size() >= 3 && isSeparator(path[0]) && isSeparator(path[1]) && !isSeparator(path[2])) {
        std::size_t end = 2;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        return end;
    }
#else
    (void)path;
#endif
    return 0;
}

// The length of the root: its name and the separators after it.
std::size_t rootLength(View path) {
    std::size_t end = rootNameLength(path);
    while (end < path.size() && isSeparator(path[end]))
        ++end;
    return end;
}

// Where the last name starts.
std::size_t fileNameStart(View path) {
    const std::size_t root = rootLength(path);
    std::size_t start = path.size();
    // For "/a/b" this stops at 3, behind the separator; for "C:a" on Windows at 2, the root's end.
    while (start > root && !isSeparator(path[start - 1]))
        --start;
    return start;
}

} // namespace

FilePath FilePath::operator/(View name) const {
    if (native_.empty() || rootNameLength(name) > 0)
        return FilePath(String(name));
    const View self = native_;
    if (!name.empty() && isSeparator(name[0]))
        return FilePath(String(self.substr(0, rootNameLength(self))) + String(name));
    String joined = native_;
    // A bare "C:" gets no separator: "C:x" is relative to the drive's current folder, "C:\x" is
    // not. back() needs the check for an empty path above.
    if (!isSeparator(joined.back()) && !(self.size() == 2 && rootNameLength(self) == 2))
#ifdef _WIN32
        joined += L'\\';
#else
        joined += '/';
#endif
    joined += name;
    return FilePath(std::move(joined));
}

FilePath FilePath::Parent() const {
    const View self = native_;
    const std::size_t root = rootLength(self);
    if (self.size() <= root)
        return *this;
    std::size_t end = fileNameStart(self);
    // Drops the whole run of separators but spares the root: "/a//b" gives "/a", and "/a" gives
    // "/".
    while (end > root && isSeparator(self[end - 1]))
        --end;
    return FilePath(String(self.substr(0, end)));
}

FilePath::View FilePath::FileName() const {
    const View self = native_;
    return self.substr(fileNameStart(self));
}

bool FilePath::IsAbsolute() const {
    const View self = native_;
#ifdef _WIN32
    const std::size_t name = rootNameLength(self);
    if (name > 2) // a share
        return true;
    return name == 2 && self.size() > 2 && isSeparator(self[2]);
#else
    return !self.empty() && isSeparator(self[0]);
#endif
}
