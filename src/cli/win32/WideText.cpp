/*
 * Converts between UTF-8 and UTF-16 in two passes: a call without a buffer measures, the second
 * fills a string of that length.
 */
#include "cli/win32/WideText.h"

#include <windows.h>

std::string Utf8Of(std::wstring_view wide) {
    // The API rejects a size of 0, so empty text returns early.
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

std::wstring WideOf(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // An explicit size means no terminating zero is counted: the two bytes of U+00E9 give length
    // 1.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), length);
    return text;
}
