#include "platform/FileContent.h"

#include "platform/posix/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opened without waiting: a FIFO would wait for a writer.
std::optional<FileContent> ReadWholeFile(const FilePath& path, bool& exists) {
    exists = false;
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        exists = errno != ENOENT;
        return std::nullopt;
    }
    exists = true;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // One byte more than the size, so that the end shows in one short read; more if the file grew.
    // new char[] leaves the bytes uninitialised (emscripten's libc++ has no
    // make_unique_for_overwrite).
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    FileContent content{std::unique_ptr<char[]>(new char[capacity]), 0};
    for (;;) {
        if (content.size == capacity) {
            auto bigger = std::unique_ptr<char[]>(new char[capacity * 2]);
            std::memcpy(bigger.get(), content.data.get(), content.size);
            content.data = std::move(bigger);
            capacity *= 2;
        }
        const std::size_t room = capacity - content.size;
        const ssize_t n = ::read(fd.get(), content.data.get() + content.size, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        content.size += static_cast<std::size_t>(n);
        // A regular file reads short only at its end.
        if (static_cast<std::size_t>(n) < room)
            break;
    }
    return content;
}
