/*
 * Hands the system locale's decimal point to the scan-timing code as UTF-8.
 */
#include "window/qt/RegionalSettings.h"

#include "config/ScanTiming.h"

#include <QLocale>

void RefreshDecimalSymbol() {
    SetDecimalSymbol(QLocale::system().decimalPoint().toStdString());
}
