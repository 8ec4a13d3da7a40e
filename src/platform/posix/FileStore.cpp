#include "platform/FileStore.h"

#include "platform/posix/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The file a write must change, the target of a symbolic link (links of links followed), with its
// status; false when there is none (errno tells why).
bool findWriteTarget(const fs::path& path, fs::path& target, struct stat& st) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(target.c_str(), &st) != 0)
            return false;
        if (!S_ISLNK(st.st_mode))
            return true;
        std::error_code ec;
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return ::stat(target.c_str(), &st) == 0;
}

std::vector<iovec> vectorOf(std::span<const std::string_view> parts, std::size_t& total) {
    std::vector<iovec> v;
    v.reserve(parts.size());
    total = 0;
    for (const std::string_view p : parts)
        if (!p.empty()) {
            v.push_back({const_cast<char*>(p.data()), p.size()});
            total += p.size();
        }
    return v;
}

// Writes all of `v` at `offset`: one call unless the kernel takes less.
bool writeAllAt(int fd, std::vector<iovec> v, off_t offset) {
    std::size_t first = 0;
    while (first < v.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(v.size() - first, IOV_MAX));
        const ssize_t n = ::pwritev(fd, v.data() + first, count, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        offset += n;
        for (auto done = static_cast<std::size_t>(n); done > 0 && first < v.size();) {
            const std::size_t step = std::min(done, v[first].iov_len);
            v[first].iov_base = static_cast<char*>(v[first].iov_base) + step;
            v[first].iov_len -= step;
            done -= step;
            if (v[first].iov_len == 0)
                ++first;
        }
        if (n == 0)
            return false;
    }
    return true;
}

std::string tempPrefix(const fs::path& target) {
    return "." + target.filename().string() + ".";
}

// Removes temporary files of earlier writes that were interrupted. A write in progress holds a
// lock on its temporary file, so another copy's live file is left alone.
void removeLeftovers(const fs::path& dir, const fs::path& target) {
    const std::string prefix = tempPrefix(target);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    const int dirFd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
            continue;
        FileDescriptor fd(
            ::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        struct stat st {};
        if (fd.valid() && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, e->d_name, 0);
    }
    ::closedir(d);
}

bool hasAccessList(const fs::path& target) {
    return ::getxattr(target.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

enum class Outcome { Stored, Failed, NotSameFile };

// Through a temporary file in `dir` and a rename. NotSameFile when the new file could not get the
// old one's mode or group; nothing is then left behind. The new content is on disk before the
// rename, so that a crash leaves the old content or the new one, whole. The rename itself reaches
// the disk with the file system's next commit (5 s on ext4), as with the toolkit's QSaveFile: a
// flush of the folder would make it a second flush of every store.
Outcome replace(const fs::path& target, const fs::path& dir, const std::vector<iovec>& v,
                const struct stat* old) {
    std::string temp = (dir / (tempPrefix(target) + "XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd.valid())
        return Outcome::Failed;
    (void)::flock(fd.get(), LOCK_EX); // against removal as a leftover by another copy
    const auto fail = [&](Outcome outcome) {
        ::unlink(temp.c_str());
        return outcome;
    };
    mode_t mode = 0;
    if (old) {
        mode = old->st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0)
        return fail(Outcome::Failed);
    if (old && now.st_gid != old->st_gid && ::fchown(fd.get(), -1, old->st_gid) != 0)
        return fail(Outcome::NotSameFile);
    if (::fchmod(fd.get(), mode) != 0)
        return fail(old ? Outcome::NotSameFile : Outcome::Failed);
    if (!writeAllAt(fd.get(), v, 0) || ::fsync(fd.get()) != 0 || !fd.close())
        return fail(Outcome::Failed);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(Outcome::Failed);
    return Outcome::Stored;
}

bool writeInPlace(const fs::path& target, const std::vector<iovec>& v, std::size_t size,
                  const struct stat& old) {
    // Without waiting, should a FIFO have taken the file's place since it was looked at.
    FileDescriptor fd(
        ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    struct stat now {};
    if (!fd.valid() || ::fstat(fd.get(), &now) != 0 || !S_ISREG(now.st_mode))
        return false;
    // Room for a longer content first, so that a full disk fails before anything changes.
    if (static_cast<off_t>(size) > old.st_size) {
        const int err = ::posix_fallocate(fd.get(), 0, static_cast<off_t>(size));
        if (err != 0 && err != EOPNOTSUPP && err != EINVAL)
            return false;
    }
    return writeAllAt(fd.get(), v, 0) && ::ftruncate(fd.get(), static_cast<off_t>(size)) == 0 &&
           ::fsync(fd.get()) == 0 && fd.close();
}

} // namespace

// On POSIX systems the new content goes through a temporary file beside the file and a rename
// only where that changes nothing the user can see: the folder is writable, the file has one
// link, this user owns it, and its mode, group and access list can be kept. Otherwise in place:
// one write of the whole content, truncated to it, flushed. A new file is made through the
// temporary file with mode 0666 less the umask. A file without any write permission bit is never
// written, also for a user whom the permissions do not bind.
bool StoreFile(const FilePath& file, std::span<const std::string_view> parts) {
    const fs::path path = file.native();
    fs::path target;
    struct stat old {};
    const bool exists = findWriteTarget(path, target, old);
    if (!exists && errno != ENOENT)
        return false;
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::size_t size = 0;
    const std::vector<iovec> v = vectorOf(parts, size);
    const bool dirWritable = ::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) == 0;
    if (dirWritable)
        removeLeftovers(dir, target);

    if (!exists)
        return dirWritable && replace(target, dir, v, nullptr) == Outcome::Stored;
    // A read-only file stays unchanged, also for a user whom the permissions do not bind.
    if (!S_ISREG(old.st_mode) || (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
        ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return false;
    if (dirWritable && old.st_nlink == 1 && old.st_uid == ::geteuid() && !hasAccessList(target)) {
        const Outcome outcome = replace(target, dir, v, &old);
        if (outcome != Outcome::NotSameFile)
            return outcome == Outcome::Stored;
    }
    return writeInPlace(target, v, size, old);
}
