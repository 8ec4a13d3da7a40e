#pragma once

#include "config/DeviceSettings.h"

#include <ostream>

// The eight values in key order, for failed checks.
inline std::ostream& operator<<(std::ostream& out, const TDeviceSettings& s) {
    return out << '{' << s.PortIndex << ", " << s.ScanMatrixType << ", " << s.Scanrate << ", "
               << s.ResponseCurve << ", " << s.MidiChannel << ", " << s.Pot1Controller << ", "
               << s.Pot2Controller << ", " << s.Pot3Controller << '}';
}
