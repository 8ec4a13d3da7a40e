/*
 * Joins the caller's words with the system's message for the calling thread's last error.
 */
#include "window/win32/WindowError.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace {

std::string systemReason(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason(text ? std::wstring_view(text, length) : std::wstring_view());
    // FormatMessageW allocated this buffer, and `reason` already holds a copy. After a failure the
    // pointer is still null, which LocalFree accepts.
    LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                               reason.back() == L' ' || reason.back() == L'.'))
        reason.pop_back();
    // A code without a message, say 12345, gives "system error 12345".
    return reason.empty() ? "system error " + std::to_string(code) : Utf8(reason);
}

} // namespace

WindowError::WindowError(const std::string& what)
    : std::runtime_error(what + ": " + systemReason(GetLastError())) {}
