#pragma once

#include "window/WheelNotches.h"

#include <QSlider>

// The horizontal scan-rate slider. Right, Down and Page Down move towards the maximum, Left, Up
// and Page Up towards 0, each by one position; Home and End go to the ends. Each notch of the
// wheel moves it by one position, towards the maximum when turned towards the user, as Down
// does. valueChanged comes only when the position actually changes.
class ScanRateBar final : public QSlider {
    Q_OBJECT

public:
    explicit ScanRateBar(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    WheelNotches wheel_;
};
