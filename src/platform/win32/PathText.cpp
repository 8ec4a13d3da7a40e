/*
 * Converts paths between their native wide form and UTF-8 text.
 */
#include "platform/PathText.h"

#include "platform/win32/WideText.h"

std::string PathText(const FilePath& path) {
    return Utf8(path.native());
}

FilePath PathFromText(std::string_view utf8) {
    return FilePath(Wide(utf8));
}
