/*
 * Sets up a slider from 0 to MaxScanrate and turns keys and wheel notches into single steps
 * through triggerAction, which stops at either end of the range.
 */
#include "window/qt/ScanRateBar.h"

#include "config/DeviceSettings.h"
#include "window/qt/ControlStyle.h"

#include <QKeyEvent>
#include <QWheelEvent>

ScanRateBar::ScanRateBar(QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
    setRange(0, MaxScanrate);
    setSingleStep(1);
    setPageStep(1);
    setValue(0);
    setTickPosition(QSlider::TicksBothSides);
    setTickInterval(MaxScanrate);       // marks at the two ends only
    setStyle(ControlStyle::instance()); // a track click steps, with the left button only
}

void ScanRateBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    // QSlider by itself moves towards the maximum on Up, so both key pairs are taken before the
    // base class sees them.
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    default:
        QSlider::keyPressEvent(event);
    }
}

void ScanRateBar::wheelEvent(QWheelEvent* event) {
    const int notches = wheel_.Turn(event->angleDelta().y()); // positive: away from the user
    // With notches at 2 only this loop runs, two steps towards 0; at -2 only the next one runs.
    for (int i = 0; i < notches; ++i)
        triggerAction(QAbstractSlider::SliderSingleStepSub);
    for (int i = 0; i > notches; --i)
        triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // Accepted even when no step was taken, so that no parent widget scrolls instead.
    event->accept();
}
