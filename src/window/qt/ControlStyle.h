#pragma once

#include <QProxyStyle>

// The look and feel of the window's lists and slider, over the application's style:
// - an opened list drops below (or above) its field and shows at most its maxVisibleItems rows,
//   with a scroll bar for the rest, never a menu over the field as tall as all its entries;
// - a click on the slider's track moves it by one page (one position here) with the left button
//   only; no button makes the thumb jump to the pointer.
class ControlStyle final : public QProxyStyle {
    Q_OBJECT

public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;

    // The one instance, owned by the application.
    static QStyle* instance();
};
