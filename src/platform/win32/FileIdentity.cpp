#include "platform/FileIdentity.h"

#include "platform/win32/FileCalls.h"

#include <cstring>

namespace {

// A file's volume and its 128-bit index on it (ReFS needs all 128 bits); the 32-bit serial and
// 64-bit index where the system has no FILE_ID_INFO for the volume.
struct Identity {
    ULONGLONG volume = 0;
    BYTE index[16] = {};

    bool operator==(const Identity& other) const {
        return volume == other.volume && std::memcmp(index, other.index, sizeof index) == 0;
    }
};

// Opened only to read attributes, with backup semantics for folders, following links.
std::optional<Identity> identityOf(const FilePath& path) {
    const Handle file =
        OpenExisting(path, FILE_READ_ATTRIBUTES, ShareAll, FILE_FLAG_BACKUP_SEMANTICS);
    if (!file.valid())
        return std::nullopt;
    Identity id;
    FILE_ID_INFO info{};
    if (::GetFileInformationByHandleEx(file.get(), FileIdInfo, &info, sizeof info)) {
        id.volume = info.VolumeSerialNumber;
        static_assert(sizeof info.FileId.Identifier == sizeof id.index);
        std::memcpy(id.index, info.FileId.Identifier, sizeof id.index);
        return id;
    }
    BY_HANDLE_FILE_INFORMATION basic{};
    if (!::GetFileInformationByHandle(file.get(), &basic))
        return std::nullopt;
    id.volume = basic.dwVolumeSerialNumber;
    const ULONGLONG index = (ULONGLONG(basic.nFileIndexHigh) << 32) | basic.nFileIndexLow;
    std::memcpy(id.index, &index, sizeof index);
    return id;
}

} // namespace

// One file is one index on one volume, whatever name, hard link or symbolic link leads to it.
std::optional<bool> SameExistingFile(const FilePath& a, const FilePath& b) {
    const std::optional<Identity> x = identityOf(a);
    const std::optional<Identity> y = x ? identityOf(b) : std::nullopt;
    if (!x || !y)
        return std::nullopt;
    return *x == *y;
}
