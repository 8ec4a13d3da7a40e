#pragma once

#include "platform/FilePath.h"

#include <string>

// The page's files live in memory; the browser's storage for the page's site keeps them between
// visits, one item per file, under the file's name. Outside a browser (node) there is no storage:
// nothing is loaded and nothing kept.

// The page's own folder of in-memory files, where the settings file lies.
inline constexpr const char* PageFolder = "/page";

// Makes the file's folder and puts the stored copy of the file into it; true when there was one.
bool LoadFromBrowserStorage(const FilePath& file);

// Stores the file's bytes as they are. The reason when the browser refuses (storage turned off or
// full, no storage at all), else empty. A missing file leaves the stored copy as it is.
std::string SaveToBrowserStorage(const FilePath& file);
