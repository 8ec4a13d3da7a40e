#pragma once

#include <stdexcept>

// A file that could not be written; the text names the path and the reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
