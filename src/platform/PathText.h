#pragma once

#include <filesystem>
#include <string>

// The path as UTF-8 text, for a message to the user; never to be made into a path again. On POSIX
// systems the bytes of the name as they are; on Windows a letter that has no UTF-8 form (a lone
// UTF-16 surrogate) shows as U+FFFD.
std::string PathText(const std::filesystem::path& path);
