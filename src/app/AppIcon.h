#pragma once

#include <QIcon>

// The program's and the window's icon, 32 x 32 pixels.
QIcon AppIcon();
