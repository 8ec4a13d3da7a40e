/*
 * Wraps Win32 calls so that a failure comes back as an invalid handle, an empty optional or false.
 * A failed open or write leaves its reason in the thread's last error, so a caller must read it
 * before another system call replaces it. Owners travel as copied SID bytes: OwnerOf takes them
 * from a file, and IsThisUser compares them with the process token.
 */
#include "platform/win32/FileCalls.h"

#include <aclapi.h>
#include <algorithm>
#include <memory>
#include <random>

namespace {

// A buffer that the system allocated with LocalAlloc.
struct LocalFreeDeleter {
    void operator()(void* p) const { ::LocalFree(p); }
};

// The bytes of a SID.
std::vector<BYTE> sidBytes(PSID sid) {
    const auto* first = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(first, first + ::GetLengthSid(sid));
}

// One item of this process's token, as the system fills it in; empty when it does not tell.
std::vector<BYTE> tokenInformation(TOKEN_INFORMATION_CLASS kind) {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw))
        return {};
    const Handle token(raw);
    // The first call has no buffer and is expected to fail; it is made for the size it reports.
    DWORD size = 0;
    ::GetTokenInformation(token.get(), kind, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), kind, buffer.data(), size, &size))
        return {};
    return buffer;
}

} // namespace

Handle OpenExisting(const FilePath& path, DWORD access, DWORD share, DWORD flags) {
    return Handle(
        ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
}

std::error_code LastError() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

// Other errors, such as a denied access, do not count as missing: ReadWholeFile then reports that
// the file exists.
bool IsMissing(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return true;
    default:
        return false;
    }
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count; 1 GiB at a time.
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr))
            return false;
        // A write can succeed with nothing written, as on a full pipe that does not wait. The loop
        // would then never end, and no error would be set for the caller.
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool WriteAll(HANDLE file, std::span<const std::string_view> parts) {
    // Stops at the first part that fails, so its last error is kept; no parts at all count as
    // success.
    return std::all_of(parts.begin(), parts.end(),
                       [&](std::string_view part) { return WriteAll(file, part); });
}

std::optional<FileFacts> FactsOf(HANDLE file) {
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) ||
        !::GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
        return std::nullopt;
    return FileFacts{basic.FileAttributes, standard.NumberOfLinks, standard.EndOfFile.QuadPart,
                     standard.Directory != FALSE};
}

std::optional<std::vector<BYTE>> OwnerOf(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                          nullptr, nullptr, &raw) != ERROR_SUCCESS)
        return std::nullopt;
    const std::unique_ptr<void, LocalFreeDeleter> descriptor(raw);
    if (!owner || !::IsValidSid(owner))
        return std::nullopt;
    // The owner points into the descriptor, so its bytes are copied before that is freed on
    // return.
    return sidBytes(owner);
}

bool IsThisUser(const std::vector<BYTE>& owner) {
    const std::vector<BYTE> user = tokenInformation(TokenUser);
    if (!user.empty() &&
        sidBytes(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid) == owner)
        return true;
    const std::vector<BYTE> newOwner = tokenInformation(TokenOwner);
    return !newOwner.empty() &&
           sidBytes(reinterpret_cast<const TOKEN_OWNER*>(newOwner.data())->Owner) == owner;
}

std::wstring RandomName(std::size_t length) {
    static constexpr wchar_t Letters[] =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device source;
    // The bounds are inclusive and the array's size counts the closing null: 62 characters make a
    // size of 63, so the last index is 61.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(Letters) - 2);
    std::wstring name(length, L'\0');
    for (wchar_t& c : name)
        c = Letters[pick(source)];
    return name;
}
