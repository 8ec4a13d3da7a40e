#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

// The start-up reference that shows text: a window of the utility's size with one line of text in
// the utility's font, nothing else.
inline void BuildTextWindow(QWidget& window, const QString& title) {
    window.setWindowTitle(title);
    window.setFixedSize(315, 332);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    window.setFont(font);
    auto* line = new QLabel(QStringLiteral("MIDI Output port:"), &window);
    line->move(12, 12);
}
