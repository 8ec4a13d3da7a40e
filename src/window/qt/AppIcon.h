#pragma once

#include <QIcon>

// The program's and the window's icon: the installed icon's pictures of 16 to 64 pixels.
QIcon AppIcon();
