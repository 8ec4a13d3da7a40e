#include "platform/PathText.h"

std::string PathText(const std::filesystem::path& path) {
    return path.native();
}
