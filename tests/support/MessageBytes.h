#pragma once

#include "config/ConfigMessage.h"

#include <vector>

// A configuration message as a receiver prints it: one int per byte.
using Bytes = std::vector<int>;

inline Bytes bytesOf(const TDeviceSettings& s) {
    const ConfigMessage m = BuildConfigMessage(s);
    return Bytes(m.begin(), m.end());
}
