#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

// A file's bytes, or "<none>" when it cannot be read (a marker no test file holds); the portable
// sibling of FileBytes.h.
inline std::string ReadFileData(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return "<none>";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<none>";
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() ? "<none>" : data;
}

// Replaces a file's bytes; false when it cannot be written whole.
inline bool WriteFileData(const std::filesystem::path& path, std::string_view data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.close();
    return !out.fail();
}
