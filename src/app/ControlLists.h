#pragma once

#include <QStringList>

// The entries of the window's fixed lists; an entry's zero-based position is the value sent and
// stored.
QStringList ModeEntries();       // 3 scan matrix modes
QStringList CurveEntries();      // 9 velocity curves, the last one blank
QStringList ChannelEntries();    // "1".."16"
QStringList ControllerEntries(); // "0:Bank select".."127:Poly operation"
