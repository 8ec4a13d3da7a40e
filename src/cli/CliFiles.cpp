#include "cli/CliFiles.h"

#include "cli/CliRequest.h"
#include "cli/FileError.h"
#include "platform/posix/FileDescriptor.h"
#include "settings/SettingsLocation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace {

std::string reason(int error) {
    return std::strerror(error);
}

// The path with every symbolic link followed, also a last one that points nowhere yet, made
// absolute and normal; the path itself when it cannot be worked out.
fs::path resolved(fs::path path) {
    std::error_code ec;
    for (int hop = 0; hop < 40 && fs::is_symlink(path, ec); ++hop) {
        const fs::path target = fs::read_symlink(path, ec);
        if (ec)
            break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const fs::path parent = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const fs::path folder = fs::weakly_canonical(parent, ec);
    return ec ? path.lexically_normal() : (folder / path.filename()).lexically_normal();
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    struct stat x {
    }, y{};
    if (::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0)
        return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    std::error_code ec;
    return fs::weakly_canonical(a, ec).lexically_normal() ==
           fs::weakly_canonical(b, ec).lexically_normal();
}

// True when the lookup would find `path` in one of `folders`: the settings file's name in any
// letter case, in one of them by any path.
bool foundAsSettings(const fs::path& path, const std::vector<fs::path>& folders) {
    if (!IsSettingsFileName(path.filename().string()))
        return false;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    return std::any_of(folders.begin(), folders.end(),
                       [&](const fs::path& f) { return sameFolder(folder, f); });
}

} // namespace

void CheckSettingsFile(const fs::path& path, bool named) {
    const std::string name = "the settings file " + path.string();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT && !named)
            return;
        if (errno == ENOENT)
            throw UsageError(name + " does not exist");
        throw UsageError(name + " cannot be read: " + reason(errno));
    }
    if (S_ISDIR(st.st_mode))
        throw UsageError(name + " is a directory");
    if (!S_ISREG(st.st_mode))
        throw UsageError(name + " is not a regular file");
    // Opened without waiting, in case it has just been replaced by a FIFO; a first read shows
    // files that open but cannot be read (/proc/self/mem).
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        throw UsageError(name + " cannot be read: " + reason(errno));
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw UsageError(name + " is not a regular file");
    char probe[512];
    if (::read(fd.get(), probe, sizeof probe) < 0)
        throw UsageError(name + " cannot be read: " + reason(errno));
}

bool SameFile(const fs::path& target, const fs::path& settings) {
    struct stat a {
    }, b{};
    if (::stat(target.c_str(), &a) == 0 && ::stat(settings.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return resolved(target) == resolved(settings);
}

void WriteExport(const fs::path& target, const std::vector<fs::path>& settings,
                 const std::vector<fs::path>& settingsFolders, const std::string& bytes) {
    for (const fs::path& file : settings)
        if (SameFile(target, file))
            throw UsageError("will not write " + target.string() + ": it is the settings file " +
                             file.string() + ", which dodoraz never writes");
    // A new file under a name the lookup takes, in any letter case, would be read as the
    // settings file from then on: by its own name and by the one its links lead to.
    if (foundAsSettings(target, settingsFolders) ||
        foundAsSettings(resolved(target), settingsFolders))
        throw UsageError("will not write " + target.string() +
                         ": the window would take it for its settings file, which dodoraz "
                         "never writes");
    const std::string name = "cannot write " + target.string() + ": ";
    FileDescriptor fd(
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd.valid())
        throw FileError(name + reason(errno));
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw FileError(name + reason(n < 0 ? errno : EIO));
        done += static_cast<std::size_t>(n);
    }
    if (!fd.close())
        throw FileError(name + reason(errno));
}
