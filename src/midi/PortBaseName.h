#pragma once

#include <string>

// A port's name without the ALSA sequencer's trailing " client:port" numbers, which change between
// boots and whenever devices come and go ("aseqdump:aseqdump 128:0" -> "aseqdump:aseqdump"). A
// name without them is returned as it is.
std::string PortBaseName(const std::string& name);
