#pragma once

#include <string_view>

// The line end of a text file that the program makes anew, as the system's own programs write
// them: CRLF on Windows, LF elsewhere. A file that exists keeps its own line ends.
#ifdef _WIN32
inline constexpr std::string_view NewFileLineEnd = "\r\n";
#else
inline constexpr std::string_view NewFileLineEnd = "\n";
#endif
