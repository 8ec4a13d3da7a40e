#include "platform/FileContent.h"

#include "platform/win32/FileCalls.h"

#include <algorithm>
#include <cstring>

// Opened with every sharing mode, so that the file's writer is not locked out; a folder does not
// open here, and a device or a pipe is found out by its type before anything is read from it.
std::optional<FileContent> ReadWholeFile(const FilePath& path, bool& exists) {
    exists = false;
    const Handle file = OpenExisting(path, GENERIC_READ, ShareAll, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!file.valid()) {
        exists = !IsMissing(::GetLastError());
        return std::nullopt;
    }
    exists = true;
    const auto facts = FactsOf(file.get());
    if (::GetFileType(file.get()) != FILE_TYPE_DISK || !facts || facts->folder)
        return std::nullopt;
    // One byte more than the size, so that the end shows in one short read; more if the file grew.
    std::size_t capacity = static_cast<std::size_t>(facts->size) + 1;
    FileContent content{std::make_unique_for_overwrite<char[]>(capacity), 0};
    for (;;) {
        if (content.size == capacity) {
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(bigger.get(), content.data.get(), content.size);
            content.data = std::move(bigger);
            capacity *= 2;
        }
        // ReadFile takes a 32-bit count; 1 GiB at a time.
        const auto room =
            static_cast<DWORD>(std::min<std::size_t>(capacity - content.size, 1U << 30));
        DWORD n = 0;
        if (!::ReadFile(file.get(), content.data.get() + content.size, room, &n, nullptr))
            return std::nullopt;
        content.size += n;
        // A file on a disk reads short only at its end.
        if (n < room)
            break;
    }
    return content;
}
