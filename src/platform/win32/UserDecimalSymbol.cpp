#include "platform/win32/UserDecimalSymbol.h"

#include "platform/win32/WideText.h"

#include <windows.h>

std::string UserDecimalSymbol() {
    wchar_t symbol[8] = {}; // the system allows at most 3 characters and the terminator
    const int length =
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, symbol, ARRAYSIZE(symbol));
    return length > 1 ? Utf8(std::wstring_view(symbol, static_cast<std::size_t>(length) - 1))
                      : std::string();
}
