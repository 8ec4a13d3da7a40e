#pragma once

#include <string>
#include <string_view>

// UTF-8 and the system's UTF-16, converted whole; a sequence that does not convert becomes
// U+FFFD.
std::string Utf8Of(std::wstring_view wide);
std::wstring WideOf(std::string_view utf8);
