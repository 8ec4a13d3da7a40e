// The floor for start-up of a window that shows text: a Qt Widgets window of the utility's size
// with one line of text in the utility's font, nothing else.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("text window"));
    window.setFixedSize(315, 332);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    window.setFont(font);
    auto* line = new QLabel(QStringLiteral("MIDI Output port:"), &window);
    line->move(12, 12);
    window.show();
    return QApplication::exec();
}
