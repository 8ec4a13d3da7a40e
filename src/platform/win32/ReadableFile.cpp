#include "platform/ReadableFile.h"

#include "platform/win32/FileCalls.h"

namespace {

ReadableCheck unreadable() {
    return {ReadableCheck::State::Unreadable, LastError()};
}

} // namespace

// Opened with backup semantics, so that a folder opens too and shows as one; a device or a pipe
// shows by its type before anything is read from it. A folder that this user may not open is
// still told by its attributes.
ReadableCheck CheckReadableFile(const FilePath& path) {
    const Handle file = OpenExisting(path, GENERIC_READ, ShareAll, FILE_FLAG_BACKUP_SEMANTICS);
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        if (IsMissing(error))
            return {ReadableCheck::State::Missing, {}};
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return {ReadableCheck::State::Folder, {}};
        ::SetLastError(error);
        return unreadable();
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK)
        return {ReadableCheck::State::NotRegular, {}};
    const auto facts = FactsOf(file.get());
    if (!facts)
        return unreadable();
    if (facts->folder)
        return {ReadableCheck::State::Folder, {}};
    // A first read shows files that open but cannot be read (a file of an offline cloud folder).
    char probe[512];
    DWORD n = 0;
    if (!::ReadFile(file.get(), probe, sizeof probe, &n, nullptr))
        return unreadable();
    return {ReadableCheck::State::Readable, {}};
}
