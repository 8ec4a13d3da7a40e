#include "platform/PathText.h"

#include "platform/win32/WideText.h"

std::string PathText(const std::filesystem::path& path) {
    return Utf8(path.native());
}
