#pragma once

#include <optional>

// --help and --version of the window program: printed on standard output before any window or
// display is needed. Returns the exit status when the first argument asked for one of them,
// nothing otherwise (every other argument is left to Qt).
std::optional<int> AnswerInfoOption(int argc, const char* const argv[]);
