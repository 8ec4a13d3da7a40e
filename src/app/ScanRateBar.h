#pragma once

#include <QSlider>

// The horizontal scan-rate slider. Right, Down and Page Down move towards the maximum, Left, Up
// and Page Up towards 0, each by one position; Home and End go to the ends. valueChanged comes
// only when the position actually changes.
class ScanRateBar final : public QSlider {
    Q_OBJECT

public:
    explicit ScanRateBar(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
