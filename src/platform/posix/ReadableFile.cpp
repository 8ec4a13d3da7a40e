#include "platform/ReadableFile.h"

#include "platform/posix/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

ReadableCheck unreadable(int error) {
    return {ReadableCheck::State::Unreadable, std::error_code(error, std::system_category())};
}

} // namespace

ReadableCheck CheckReadableFile(const FilePath& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ReadableCheck{ReadableCheck::State::Missing, {}}
                               : unreadable(errno);
    if (S_ISDIR(st.st_mode))
        return {ReadableCheck::State::Folder, {}};
    if (!S_ISREG(st.st_mode))
        return {ReadableCheck::State::NotRegular, {}};
    // Opened without waiting, in case it has just been replaced by a FIFO; a first read shows
    // files that open but cannot be read (/proc/self/mem).
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return unreadable(errno);
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {ReadableCheck::State::NotRegular, {}};
    char probe[512];
    if (::read(fd.get(), probe, sizeof probe) < 0)
        return unreadable(errno);
    return {ReadableCheck::State::Readable, {}};
}
