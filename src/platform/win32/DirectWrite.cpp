#include "platform/DirectWrite.h"

#include "platform/win32/FileCalls.h"

// Opened or made without truncating first: CREATE_ALWAYS refuses a hidden or system file, and a
// device (NUL, CON) has no end to cut. A pipe is switched to not waiting, so that a full pipe
// fails the write instead of blocking it. A new file gets the folder's inherited permissions.
std::error_code WriteDirectly(const FilePath& path, std::string_view bytes) {
    Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return LastError();
    const DWORD type = ::GetFileType(file.get());
    if (type == FILE_TYPE_DISK && !::SetEndOfFile(file.get()))
        return LastError();
    if (type == FILE_TYPE_PIPE) {
        DWORD mode = PIPE_NOWAIT;
        if (!::SetNamedPipeHandleState(file.get(), &mode, nullptr, nullptr))
            return LastError();
    }
    if (!WriteAll(file.get(), bytes) || !file.close())
        return LastError();
    return {};
}
