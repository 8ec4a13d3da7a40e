#pragma once

#include "config/Exception.h"

// A failure to write the INI file.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};
