#pragma once

// Takes the decimal symbol of the user's regional settings for the timing text; called at start
// and whenever the system announces a change of its settings.
void RefreshDecimalSymbol();
