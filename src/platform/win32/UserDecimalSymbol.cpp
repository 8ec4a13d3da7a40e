#include "platform/win32/UserDecimalSymbol.h"

#include "platform/win32/WideText.h"

#include <windows.h>

std::string UserDecimalSymbol() {
    wchar_t symbol[8] = {}; // the system allows at most 3 characters and the terminator
    // The user's own choice, read where the system keeps it: afresh at every call, where the
    // locale functions may keep answering what they read first (wine's do, for the process's
    // life), so that a change announced while the program runs is seen.
    DWORD bytes = sizeof symbol;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\International", L"sDecimal", RRF_RT_REG_SZ,
                     nullptr, symbol, &bytes) == ERROR_SUCCESS &&
        symbol[0] != L'\0')
        return Utf8(std::wstring_view(symbol, wcsnlen(symbol, ARRAYSIZE(symbol))));
    // None there: the locale's own.
    const int length =
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, symbol, ARRAYSIZE(symbol));
    return length > 1 ? Utf8(std::wstring_view(symbol, static_cast<std::size_t>(length) - 1))
                      : std::string();
}
