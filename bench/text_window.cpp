// The floor for start-up of a window that shows text: a Qt Widgets window of the utility's size
// with one line of text in the utility's font, nothing else.
#include "TextWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    BuildTextWindow(window, QStringLiteral("text window"));
    window.show();
    return QApplication::exec();
}
