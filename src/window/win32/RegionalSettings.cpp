#include "window/win32/RegionalSettings.h"

#include "config/ScanTiming.h"
#include "platform/win32/UserDecimalSymbol.h"

void RefreshDecimalSymbol() {
    // With none, the timing text falls back to a full stop.
    SetDecimalSymbol(UserDecimalSymbol());
}
