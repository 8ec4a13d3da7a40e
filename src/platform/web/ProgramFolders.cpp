#include "platform/ProgramFolders.h"

#include "platform/web/BrowserStorage.h"

// The page's own folder of its in-memory files stands for the executable's: the settings file lies
// there, and the browser's storage keeps it between visits.
FilePath ExecutableFolder() {
    return FilePath(PageFolder);
}

// A page has no per-user or administrators' folders of its own: the browser keeps one copy per
// user profile and site.
FilePath UserConfigFolder() {
    return {};
}

std::vector<FilePath> SystemConfigFolders() {
    return {};
}
