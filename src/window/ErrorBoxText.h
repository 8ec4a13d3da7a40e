#pragma once

#include <string>

// Title of the application: the title of every message box.
std::string ApplicationTitle();

// The message as the box shows it: a full stop is added when the text is not empty and its last
// character's code is above that of "." (46), so texts ending in "." or "!" stay as they are. In
// UTF-8 the last byte of any character beyond ASCII is above 46 as well.
std::string ErrorBoxText(const std::string& message);
