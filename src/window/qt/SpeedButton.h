#pragma once

#include <QPushButton>

// A push button that never takes the keyboard focus and acts when any mouse button goes down
// over it (a double click counts as two presses). No key triggers it.
class SpeedButton final : public QPushButton {
    Q_OBJECT

public:
    explicit SpeedButton(const QString& text, QWidget* parent = nullptr);

signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
