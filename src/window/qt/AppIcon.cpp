#include "window/qt/AppIcon.h"

#include <QImageReader>
#include <QPixmap>

// Window managers draw a window's own icon at 16 to 64 pixels; docks and launchers that want it
// larger take the icon theme's pictures through the desktop entry. Each picture is decoded and
// sent to the X server at every start (the 128 and 256 pixel ones would add 0.6 MB).
QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64}) {
        // Read as PNG by the toolkit's own reader. Left to recognise the format, the reader first
        // asks every image format plugin, which loads them all and their libraries: about 2 ms and
        // 0.3 MB at every start.
        QImageReader reader(QStringLiteral(":/icons/dodoraz-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}
