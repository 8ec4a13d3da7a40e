#pragma once

#include <QIcon>

// The program's and the window's icon: the installed icon's pictures, 16 to 256 pixels.
QIcon AppIcon();
