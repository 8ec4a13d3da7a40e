#pragma once

#include "config/FixedList.h"

#include <string>
#include <vector>

// The entries of the window's fixed lists; an entry's zero-based position is the value sent and
// stored.
std::vector<std::string> ModeEntries();           // 3 scan matrix modes
std::vector<std::string> CurveEntries();          // 9 velocity curves, the last one blank
std::vector<std::string> ChannelEntries();        // "1".."16"
std::vector<std::string> ControllerEntries();     // "0:Bank select".."127:Poly operation"
std::vector<std::string> Entries(FixedList list); // those of the list named
