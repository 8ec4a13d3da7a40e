#pragma once

#include "config/Exception.h"

// A failure of the MIDI output port component.
class EmidioutputError : public Exception {
public:
    using Exception::Exception;
};
