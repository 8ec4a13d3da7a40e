#pragma once

#include <string>

// The decimal symbol of the user's regional settings (Control Panel, Region), UTF-8; empty when
// the system does not tell.
std::string UserDecimalSymbol();
