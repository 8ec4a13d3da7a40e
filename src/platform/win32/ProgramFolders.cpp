#include "platform/ProgramFolders.h"

#include <memory>
#include <shlobj.h>
#include <string>
#include <windows.h>

namespace {

// A string that the shell allocated with CoTaskMemAlloc.
struct CoTaskMemFreeDeleter {
    void operator()(wchar_t* p) const { ::CoTaskMemFree(p); }
};

// Long paths reach 32767 letters; the buffer grows from MAX_PATH until the whole path fits.
FilePath executablePath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            return FilePath(std::move(buffer));
        }
        if (buffer.size() > 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

FilePath ExecutableFolder() {
    return executablePath().Parent();
}

// The roaming application-data folder (%APPDATA%), as the shell names it for this user; empty
// when it does not.
FilePath UserConfigFolder() {
    wchar_t* raw = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
    const std::unique_ptr<wchar_t, CoTaskMemFreeDeleter> folder(raw);
    return SUCCEEDED(result) && folder ? FilePath(folder.get()) : FilePath();
}

// None: on Windows an administrator installs a program's default settings beside its executable,
// in a folder that users may read but not write, and each user's first write starts from that file.
std::vector<FilePath> SystemConfigFolders() {
    return {};
}
