#pragma once

#include <QString>

class QWidget;

// Title of the application: the title of every message box.
QString ApplicationTitle();

// The message as the box shows it: a full stop is added when the text is not empty and its last
// character's code is above that of "." (so texts ending in "." or "!" stay as they are).
QString ErrorBoxText(const QString& message);

// Shows the message in a modal box with the application's title, a stop icon and one OK button,
// after any mouse grab and open drop-down list have been let go.
void ShowErrorBox(QWidget* parent, const QString& message);
