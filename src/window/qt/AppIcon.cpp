#include "window/qt/AppIcon.h"

#include "window/qt/IconPictures.h"

#include <QImage>
#include <QPixmap>

// Window managers draw a window's own icon at 16 to 64 pixels; docks and launchers that want it
// larger take the icon theme's pictures through the desktop entry. Each picture is sent to the X
// server at every start (the 128 and 256 pixel ones would add 0.6 MB). The pixels are compiled in,
// in the toolkit's own form: nothing is decoded or converted.
QIcon AppIcon() {
    QIcon icon;
    for (const IconPicture& picture : IconPictures())
        icon.addPixmap(
            QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(picture.pixels), picture.size,
                                      picture.size, QImage::Format_ARGB32_Premultiplied)));
    return icon;
}
