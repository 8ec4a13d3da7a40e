#include "midi/SystemMidi.h"
#include "window/qt/AppIcon.h"
#include "window/qt/InfoOptions.h"
#include "window/qt/MainWindow.h"
#include "window/qt/RegionalSettings.h"
#include "window/qt/SessionEnd.h"
#include "window/qt/ToolkitMessages.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (const auto status = AnswerInfoOption(argc, argv))
        return *status;
    // Connecting to the MIDI service starts at once, on the MIDI worker, while the toolkit starts;
    // the window's port list waits for it.
    const std::unique_ptr<MidiSystem> midi = OpenMidiSystem("dodoraz");
    // Failures reach the user through the window; without a window they go to stderr.
    RouteToolkitMessages();
    QApplication app(argc, argv);
    QApplication::setWindowIcon(AppIcon());
    RefreshDecimalSymbol();

    MainWindow window(*midi);
    // Logoff, shutdown or a termination signal: end without the close step; the port still closes
    // when the window is destroyed.
    SessionEnd sessionEnd([&window] {
        window.EndSession();
        QApplication::quit();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window,
                     [&window] { window.EndSession(); });
    window.show();
    return QApplication::exec();
}
