#include "platform/WriteAccess.h"

#include "platform/win32/FileCalls.h"

namespace {

// Makes and removes a file there: the system checks the folder's access list, a read-only medium
// and the rest as it does for any new file. The probe is hidden, never written, and gone when its
// handle closes.
bool mayMakeFilesIn(const FilePath& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Handle probe(::CreateFileW(
            (folder / (L"~write-probe-" + RandomName(8) + L".tmp")).c_str(), GENERIC_WRITE | DELETE,
            0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (probe.valid())
            return true;
        if (const DWORD error = ::GetLastError(); error != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

} // namespace

// A file: open for writing, with every sharing mode, as a write would open it; the system checks
// the access list, a read-only medium and another program's lock. The read-only attribute is
// looked at first, as Windows honours it: wine lets its root user open such a file for writing.
bool MayWrite(const FilePath& path) {
    const Handle look =
        OpenExisting(path, FILE_READ_ATTRIBUTES, ShareAll, FILE_FLAG_BACKUP_SEMANTICS);
    const auto facts = look.valid() ? FactsOf(look.get()) : std::nullopt;
    if (!facts)
        return false;
    if (facts->folder)
        return mayMakeFilesIn(path);
    if (facts->attributes & FILE_ATTRIBUTE_READONLY)
        return false;
    return OpenExisting(path, GENERIC_WRITE, ShareAll, 0).valid();
}
