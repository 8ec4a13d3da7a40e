// The floor for start-up: a bare Qt Widgets window of the utility's size, nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setFixedSize(315, 332);
    window.show();
    return QApplication::exec();
}
