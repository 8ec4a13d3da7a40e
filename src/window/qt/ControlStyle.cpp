/*
 * Overrides three style hints and leaves all the others to the proxied style.
 */
#include "window/qt/ControlStyle.h"

#include <QCoreApplication>
#include <QPointer>

int ControlStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const {
    switch (hint) {
    case SH_ComboBox_Popup:
        return 0;
    case SH_Slider_AbsoluteSetButtons:
        return Qt::NoButton;
    case SH_Slider_PageSetButtons:
        return Qt::LeftButton;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QStyle* ControlStyle::instance() {
    static QPointer<ControlStyle> style;
    // The pointer turns null when the application deletes its child, so a later call makes a new
    // style.
    if (!style) {
        style = new ControlStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}
