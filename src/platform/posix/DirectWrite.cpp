/*
 * Opens and empties the file, then writes until all bytes are taken; the first step that fails
 * ends it with its error.
 */
#include "platform/DirectWrite.h"

#include "platform/posix/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::error_code systemError(int error) {
    return {error, std::system_category()};
}

} // namespace

std::error_code WriteDirectly(const FilePath& path, std::string_view bytes) {
    FileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!fd.valid())
        return systemError(errno);
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno, so EIO stands in, and the loop cannot spin.
        if (n <= 0)
            return systemError(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    // The destructor would drop an error that only the close reports.
    if (!fd.close())
        return systemError(errno);
    return {};
}
