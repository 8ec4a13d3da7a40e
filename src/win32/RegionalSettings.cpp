#include "win32/RegionalSettings.h"

#include "config/ScanTiming.h"
#include "win32/WideText.h"

#include <windows.h>

void RefreshDecimalSymbol() {
    wchar_t symbol[8] = {}; // the system allows at most 3 characters and the terminator
    const int length =
        GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, symbol, ARRAYSIZE(symbol));
    // With none, the timing text falls back to a full stop.
    SetDecimalSymbol(length > 1 ? Utf8(std::wstring_view(symbol, length - 1)) : std::string());
}
