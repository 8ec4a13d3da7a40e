#pragma once

#include "platform/FilePath.h"
#include "platform/win32/Handle.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <windows.h>

// The Win32 file calls that the platform files share. Paths stay wide from end to end.

// Every sharing mode: opening for a look or a write never locks others out.
inline constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// CreateFileW on an existing file (or folder with FILE_FLAG_BACKUP_SEMANTICS) without security
// attributes or template.
Handle OpenExisting(const FilePath& path, DWORD access, DWORD share, DWORD flags);

// The last error of the calling thread as an error code of the system's category, whose message
// is the system's own text.
std::error_code LastError();

// Whether a failed open's error means that nothing is there by that name.
bool IsMissing(DWORD error);

// Writes all of `bytes` at the file pointer; false with the last error set when a write fails.
bool WriteAll(HANDLE file, std::string_view bytes);
bool WriteAll(HANDLE file, std::span<const std::string_view> parts);

// What the system tells of an open file without asking its volume (which wine answers slowly). A
// file's data on a disk is no folder and has the type FILE_TYPE_DISK (a device or a pipe has
// another).
struct FileFacts {
    DWORD attributes = 0;
    DWORD links = 0;
    LONGLONG size = 0;
    bool folder = false;
};
std::optional<FileFacts> FactsOf(HANDLE file);

// The owner of an open file (the handle needs READ_CONTROL), as the bytes of its SID; nothing
// when the system does not tell.
std::optional<std::vector<BYTE>> OwnerOf(HANDLE file);

// Whether `owner` is this process's user, or the owner its new files get (an elevated
// administrator's new files belong to the Administrators group).
bool IsThisUser(const std::vector<BYTE>& owner);

// `length` letters and digits, for names of temporary files; not for secrets.
std::wstring RandomName(std::size_t length);
