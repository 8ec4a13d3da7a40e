#pragma once

#include <filesystem>
#include <string>

// A path as the messages show it: UTF-8.
inline std::string PathUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
