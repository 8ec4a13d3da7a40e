#include "app/AppIcon.h"

#include "app/AppIcon.xpm"

#include <QPixmap>

QIcon AppIcon() {
    return QIcon(QPixmap(AppIconXpm));
}
