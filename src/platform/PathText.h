#pragma once

#include "platform/FilePath.h"

#include <string>
#include <string_view>

// The path as UTF-8 text, for a message to the user; never to be made into a path again. On POSIX
// systems the bytes of the name as they are; on Windows a letter that has no UTF-8 form (a lone
// UTF-16 surrogate) shows as U+FFFD.
std::string PathText(const FilePath& path);

// The path that UTF-8 text names (a command line's argument, a name the program knows), whole on
// every system: never through a narrow code page.
FilePath PathFromText(std::string_view utf8);
