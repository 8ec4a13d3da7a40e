#pragma once

#include "support/PathUtf8.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The names in a folder, hidden ones included, in order.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(PathUtf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}
