/*
 * Releases a mouse grab and closes an open popup, either of which would take the clicks meant for
 * the box, then blocks until it is answered.
 */
#include "window/qt/ErrorBox.h"

#include "window/ErrorBoxText.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

void ShowErrorBox(QWidget* parent, const QString& message) {
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(ApplicationTitle()),
                    QString::fromStdString(ErrorBoxText(message.toStdString())), QMessageBox::Ok,
                    parent);
    box.exec();
}
