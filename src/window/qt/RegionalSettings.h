#pragma once

// Takes the decimal symbol of the user's regional settings (the toolkit's system locale) for the
// scan-rate timing text. Called at start and whenever the system announces a change of those
// settings.
void RefreshDecimalSymbol();
