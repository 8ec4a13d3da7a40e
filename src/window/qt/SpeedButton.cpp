/*
 * Emits mouseDown on the press itself, while the release only lifts the button again.
 * QPushButton's own mouse and key handlers are bypassed, so its clicked signal does not come from
 * them.
 */
#include "window/qt/SpeedButton.h"

#include <QGuiApplication>
#include <QMouseEvent>

SpeedButton::SpeedButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoDefault(false);
}

void SpeedButton::mousePressEvent(QMouseEvent* event) {
    setDown(true);
    emit mouseDown(event->button(), event->modifiers(), event->position().toPoint());
    // A message box shown meanwhile may have taken the release.
    if (!(QGuiApplication::mouseButtons() & event->button()))
        setDown(false);
}

void SpeedButton::mouseReleaseEvent(QMouseEvent*) {
    setDown(false);
}

void SpeedButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers the second press of a double click here, not to mousePressEvent.
    mousePressEvent(event);
}

void SpeedButton::keyPressEvent(QKeyEvent* event) {
    // Going past QPushButton leaves Space and Enter unhandled, so they pass on to the parent.
    QWidget::keyPressEvent(event);
}
