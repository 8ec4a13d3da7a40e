#include "platform/ResolvedPath.h"

#include <string>
#include <windows.h>

// The system's own full path: absolute, "." and ".." worked out, "/" made "\". Windows programs
// rarely meet symbolic links, and a file that exists is compared by its identity before this.
FilePath ResolvedPath(const FilePath& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return path;
        if (n < full.size()) {
            full.resize(n);
            return FilePath(std::move(full));
        }
        full.resize(n);
    }
}
