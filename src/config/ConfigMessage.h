#pragma once

#include "config/DeviceSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t ConfigMessageSize = 17;

// One system-exclusive message of 17 bytes; it holds zero bytes, so it always travels with its
// size, never as terminated text.
using ConfigMessage = std::array<std::uint8_t, ConfigMessageSize>;

// Encodes the whole device configuration. Every field is cut to its low seven bits, so bytes 1 to
// 15 are always MIDI data bytes; PortIndex is not part of the message.
ConfigMessage BuildConfigMessage(const TDeviceSettings& settings);
