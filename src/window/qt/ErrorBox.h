#pragma once

#include <QString>

class QWidget;

// Shows the message in a modal box with the application's title, a stop icon and one OK button,
// its text as ErrorBoxText gives it, after any mouse grab and open drop-down list have been let
// go.
void ShowErrorBox(QWidget* parent, const QString& message);
