#pragma once

#include <stdexcept>
#include <string>

// A window or one of its parts could not be made: the text says which, with the system's reason
// for the last failed call.
class WindowError final : public std::runtime_error {
public:
    explicit WindowError(const std::string& what);
};
