#include "platform/ProgramFolders.h"

#include "platform/web/BrowserStorage.h"

namespace fs = std::filesystem;

// The page's own folder of its in-memory files stands for the executable's: the settings file lies
// there, and the browser's storage keeps it between visits.
fs::path ExecutableFolder() {
    return fs::path(PageFolder);
}

// A page has no per-user or administrators' folders of its own: the browser keeps one copy per
// user profile and site.
fs::path UserConfigFolder() {
    return {};
}

std::vector<fs::path> SystemConfigFolders() {
    return {};
}
