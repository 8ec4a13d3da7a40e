/*
 * Shows an error text in a modal box and returns once it is dismissed, first letting go of any
 * mouse grab or popup that would hold input back from the box.
 */
#include "app/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

QString ApplicationTitle() {
    return QStringLiteral("dodoraz - Configuration Utility");
}

QString ErrorBoxText(const QString& message) {
    // The empty test comes first because back() needs a character.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorBoxText(message),
                    QMessageBox::Ok, parent);
    box.exec();
}
