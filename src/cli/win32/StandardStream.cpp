/*
 * Settles at construction whether the handle is a console; write then sends either UTF-16 text or
 * the raw bytes, going on after partial writes and dropping the rest when a call fails.
 */
#include "cli/win32/StandardStream.h"

#include "platform/win32/WideText.h"

#include <algorithm>
#include <windows.h>

// GetConsoleMode fails for a file or pipe, which selects the byte path. handle_ must stay declared
// before console_, whose initializer reads it.
StandardStream::StandardStream(Which which)
    : handle_(GetStdHandle(which == Which::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE))
    , console_([this] {
        DWORD mode = 0;
        return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
               GetConsoleMode(handle_, &mode) != 0;
    }()) {}

void StandardStream::write(std::string_view utf8) const {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE)
        return;
    if (console_) {
        const std::wstring wide = Wide(utf8);
        std::size_t done = 0;
        while (done < wide.size()) {
            DWORD written = 0;
            const DWORD part = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
            // A success that wrote nothing also ends the loop, which would otherwise never
            // advance.
            if (!WriteConsoleW(handle_, wide.data() + done, part, &written, nullptr) ||
                written == 0)
                return;
            done += written;
        }
        return;
    }
    std::size_t done = 0;
    while (done < utf8.size()) {
        DWORD written = 0;
        // The cap keeps the count within a DWORD: 1,500,000 bytes go as 1,048,576, then 451,424.
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(utf8.size() - done, 1 << 20));
        if (!WriteFile(handle_, utf8.data() + done, part, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}
