#include "platform/FileStore.h"

#include "platform/win32/FileCalls.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The attributes a new file can be made with; ReplaceFileW merges the rest on Windows, and wine
// merges none, so the temporary file starts with these of the file it replaces.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// What the store must keep of an existing file.
struct OldFile {
    DWORD attributes = 0;
    std::optional<std::vector<BYTE>> owner;
};

struct FindCloser {
    void operator()(HANDLE h) const { ::FindClose(h); }
};

std::wstring tempPrefix(const FilePath& target) {
    return L"." + std::wstring(target.FileName()) + L".";
}

bool startsWithIgnoringCase(std::wstring_view name, std::wstring_view prefix) {
    return name.size() >= prefix.size() &&
           ::CompareStringOrdinal(name.data(), static_cast<int>(prefix.size()), prefix.data(),
                                  static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

// Removes temporary files of earlier stores that were interrupted: this user's regular files by
// the temporary name, that nobody holds open. A store in progress keeps its temporary file open
// without sharing it for deletion, so another copy's live file is left alone.
void removeLeftovers(const FilePath& dir, const FilePath& target) {
    const std::wstring prefix = tempPrefix(target);
    WIN32_FIND_DATAW found{};
    const std::unique_ptr<void, FindCloser> search([&]() -> HANDLE {
        const HANDLE h = ::FindFirstFileExW((dir / (prefix + L"*")).c_str(), FindExInfoBasic,
                                            &found, FindExSearchNameMatch, nullptr, 0);
        return h == INVALID_HANDLE_VALUE ? nullptr : h;
    }());
    if (!search)
        return;
    do {
        const std::wstring_view name = found.cFileName;
        if (name.size() != prefix.size() + 6 || !startsWithIgnoringCase(name, prefix) ||
            (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
            continue;
        const Handle leftover =
            OpenExisting(dir / name, DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES, 0,
                         FILE_FLAG_OPEN_REPARSE_POINT);
        const auto facts = leftover.valid() ? FactsOf(leftover.get()) : std::nullopt;
        if (!facts || facts->folder || ::GetFileType(leftover.get()) != FILE_TYPE_DISK ||
            (facts->attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const auto owner = OwnerOf(leftover.get());
        if (!owner || !IsThisUser(*owner))
            continue;
        FILE_DISPOSITION_INFO remove{TRUE};
        ::SetFileInformationByHandle(leftover.get(), FileDispositionInfo, &remove, sizeof remove);
    } while (::FindNextFileW(search.get(), &found));
}

// A new file by the temporary name beside the file, open for writing and not shared for deletion.
Handle makeTemporary(const FilePath& dir, const FilePath& target, DWORD attributes,
                     FilePath& temp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = dir / (tempPrefix(target) + RandomName(6));
        Handle file(::CreateFileW(temp.c_str(), GENERIC_WRITE | READ_CONTROL, FILE_SHARE_READ,
                                  nullptr, CREATE_NEW, attributes, nullptr));
        if (file.valid() || ::GetLastError() != ERROR_FILE_EXISTS)
            return file;
    }
    return Handle();
}

enum class Outcome { Stored, Failed, NotSameFile };

// Through a temporary file in `dir`: ReplaceFileW for an existing file (it keeps the file's
// security descriptor, attributes, streams and short name), MoveFileExW for a new one. NotSameFile
// when the temporary file could not be made, would get another owner, or the file could not be
// replaced (another program holds it open without sharing it for deletion, or the folder's
// access list allows writing the file but not replacing it); nothing is then left behind.
Outcome replace(const FilePath& target, const FilePath& dir,
                std::span<const std::string_view> parts, const OldFile* old) {
    FilePath temp;
    const DWORD attributes = old ? old->attributes & KeptAttributes : 0;
    Handle file = makeTemporary(dir, target, attributes ? attributes : FILE_ATTRIBUTE_NORMAL, temp);
    if (!file.valid())
        return old ? Outcome::NotSameFile : Outcome::Failed;
    const auto fail = [&](Outcome outcome) {
        (void)file.close();
        ::DeleteFileW(temp.c_str());
        return outcome;
    };
    if (old) {
        const auto owner = OwnerOf(file.get());
        if (!old->owner || !owner || *owner != *old->owner)
            return fail(Outcome::NotSameFile);
    }
    if (!WriteAll(file.get(), parts) || !::FlushFileBuffers(file.get()) || !file.close())
        return fail(Outcome::Failed);
    if (!old) {
        if (::MoveFileExW(temp.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return Outcome::Stored;
        return fail(Outcome::Failed);
    }
    if (::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, 0, nullptr, nullptr))
        return Outcome::Stored;
    switch (::GetLastError()) {
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        // The file may be gone and the new content still under the temporary name: put it there.
        if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
            ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            return Outcome::Stored;
        return fail(Outcome::Failed);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        return fail(Outcome::NotSameFile);
    default:
        return fail(Outcome::Failed);
    }
}

bool writeInPlace(const FilePath& target, std::span<const std::string_view> parts) {
    const Handle file = OpenExisting(target, GENERIC_WRITE, ShareAll, 0);
    const auto facts = file.valid() ? FactsOf(file.get()) : std::nullopt;
    if (!facts || facts->folder || ::GetFileType(file.get()) != FILE_TYPE_DISK)
        return false;
    LARGE_INTEGER size{};
    for (const std::string_view part : parts)
        size.QuadPart += static_cast<LONGLONG>(part.size());
    // Room for a longer content first, so that a full disk fails before anything changes.
    if (size.QuadPart > facts->size &&
        (!::SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN) || !::SetEndOfFile(file.get())))
        return false;
    const LARGE_INTEGER start{};
    return ::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) &&
           WriteAll(file.get(), parts) && ::SetEndOfFile(file.get()) &&
           ::FlushFileBuffers(file.get());
}

} // namespace

// On Windows the new content replaces the file through a temporary file beside it wherever that
// changes nothing the user can see and nothing stands in the way: the file has one name, the new
// file gets its owner, the folder lets this user make and replace files, and no other program
// holds the file open without sharing it for deletion. Otherwise in place: one write of the whole
// content, cut to it, flushed. A new file is made through the temporary file, with the security
// that the folder passes on. A file with the read-only attribute is never written, also for a
// user whom the attribute does not stop (wine's root); nor is one that another program holds
// open without sharing it for writing. A symbolic link is followed: the file it leads to is
// replaced, in its own folder. A link that leads nowhere is not written.
bool StoreFile(const FilePath& path, std::span<const std::string_view> parts) {
    const DWORD linkAttributes = ::GetFileAttributesW(path.c_str());
    if (linkAttributes == INVALID_FILE_ATTRIBUTES) {
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            return false;
        const FilePath dir = path.HasParent() ? path.Parent() : FilePath(L".");
        removeLeftovers(dir, path);
        return replace(path, dir, parts, nullptr) == Outcome::Stored;
    }
    const Handle look =
        OpenExisting(path, FILE_READ_ATTRIBUTES, ShareAll, FILE_FLAG_BACKUP_SEMANTICS);
    const auto facts = look.valid() ? FactsOf(look.get()) : std::nullopt;
    if (!facts || facts->folder || ::GetFileType(look.get()) != FILE_TYPE_DISK ||
        (facts->attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    FilePath target = path;
    if (linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        std::wstring final(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = ::GetFinalPathNameByHandleW(look.get(), final.data(),
                                                        static_cast<DWORD>(final.size()), 0);
            if (n == 0)
                return false;
            if (n < final.size()) {
                final.resize(n);
                break;
            }
            final.resize(n);
        }
        target = FilePath(std::move(final));
    }
    // A write open, as the write itself would be checked: the access list, a read-only medium,
    // another program's lock.
    if (!OpenExisting(target, GENERIC_WRITE, ShareAll, 0).valid())
        return false;
    const FilePath dir = target.HasParent() ? target.Parent() : FilePath(L".");
    removeLeftovers(dir, target);
    // Replacing needs to delete the old file: not where another program holds it open without
    // sharing it for deletion, or the folder's access list forbids it (wine's ReplaceFileW would
    // also leave a temporary file of its own behind).
    if (facts->links == 1 && OpenExisting(target, DELETE, ShareAll, 0).valid()) {
        // The owner only where this user may read the file's security descriptor.
        const Handle security = OpenExisting(target, READ_CONTROL, ShareAll, 0);
        const OldFile old{facts->attributes,
                          security.valid() ? OwnerOf(security.get()) : std::nullopt};
        const Outcome outcome = replace(target, dir, parts, &old);
        if (outcome != Outcome::NotSameFile)
            return outcome == Outcome::Stored;
    }
    return writeInPlace(target, parts);
}
