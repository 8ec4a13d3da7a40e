/*
 * Copies the bytes both ways without checking that they are UTF-8.
 */
#include "platform/PathText.h"

std::string PathText(const FilePath& path) {
    return path.native();
}

FilePath PathFromText(std::string_view utf8) {
    return FilePath(std::string(utf8));
}
