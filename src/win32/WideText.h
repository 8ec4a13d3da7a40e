#pragma once

#include <string>
#include <string_view>

// The program's texts are UTF-8; the system's wide calls take UTF-16.
std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view text);
