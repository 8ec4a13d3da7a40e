#include "app/AppIcon.h"
#include "app/InfoOptions.h"
#include "app/MainUnit.h"
#include "app/RegionalSettings.h"
#include "app/SessionEnd.h"
#include "midi/RtMidiSystem.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    if (const auto status = AnswerInfoOption(argc, argv))
        return *status;
    // The program prints nothing: failures reach the user only through the window.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    QApplication::setWindowIcon(AppIcon());
    RefreshDecimalSymbol();

    RtMidiSystem midi("dodoraz");
    TMainUnit window(midi);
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
