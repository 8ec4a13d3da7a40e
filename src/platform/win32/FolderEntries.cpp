/*
 * Lists the names in a folder, without their paths, in the order the system finds them; a search
 * that cannot start gives an empty list.
 */
#include "platform/FolderEntries.h"

#include <memory>
#include <windows.h>

namespace {

struct FindCloser {
    void operator()(HANDLE h) const { ::FindClose(h); }
};

} // namespace

std::vector<FilePath::String> FolderEntryNames(const FilePath& folder) {
    std::vector<FilePath::String> names;
    WIN32_FIND_DATAW found{};
    const std::unique_ptr<void, FindCloser> search([&]() -> HANDLE {
        const HANDLE h = ::FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr, 0);
        // Null keeps the unique_ptr from calling FindClose on a failed search.
        return h == INVALID_HANDLE_VALUE ? nullptr : h;
    }());
    if (!search)
        return names;
    // Opening the search already filled in the first entry, so it is handled before asking for the
    // next.
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..")
            names.emplace_back(name);
    } while (::FindNextFileW(search.get(), &found));
    return names;
}
