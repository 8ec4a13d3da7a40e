#include "cli/win32/UserDecimalSymbol.h"

#include "cli/win32/WideText.h"

#include <windows.h>

std::string UserDecimalSymbol() {
    // The system allows up to three characters and the terminating zero.
    wchar_t symbol[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 8) == 0)
        return ".";
    return Utf8Of(symbol);
}
