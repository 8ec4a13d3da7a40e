#pragma once

#include <string>
#include <string_view>

// The program's texts are UTF-8; the system's wide calls take UTF-16. Converted whole; a sequence
// that does not convert (a lone surrogate, a broken UTF-8 byte) becomes U+FFFD.
std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view text);
