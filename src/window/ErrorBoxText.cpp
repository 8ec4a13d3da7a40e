/*
 * Supplies the title and the final text of message boxes.
 */
#include "window/ErrorBoxText.h"

std::string ApplicationTitle() {
    return "dodoraz - Configuration Utility";
}

std::string ErrorBoxText(const std::string& message) {
    // Unsigned, because a signed char would make UTF-8 bytes negative, below '.'.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}
