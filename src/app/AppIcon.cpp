#include "app/AppIcon.h"

// Window managers draw a window's own icon at 16 to 64 pixels; docks and launchers that want it
// larger take the icon theme's pictures through the desktop entry. Each picture is decoded and
// sent to the X server at every start (the 128 and 256 pixel ones would add 0.6 MB).
QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/dodoraz-%1.png").arg(size), QSize(size, size));
    return icon;
}
