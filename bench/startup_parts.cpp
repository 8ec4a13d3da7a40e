// Where the utility's start-up goes beyond a bare window: the toolkit, the MIDI service
// (port list built and the default output opened), the settings file and the first show.
// Prints milliseconds per phase. Runs like the program, beside its settings file.
#include "midi/rtmidi/RtMidiSystem.h"
#include "window/qt/MainWindow.h"
#include "window/qt/RegionalSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    QElapsedTimer clock;
    clock.start();
    // Connects on its worker while the toolkit starts, as the program.
    const std::unique_ptr<MidiSystem> midi = OpenRtMidiSystem("dodoraz");
    QApplication app(argc, argv);
    const qint64 toolkit = clock.nsecsElapsed();
    RefreshDecimalSymbol();
    (void)midi->deviceCount(); // what is left of connecting once the toolkit is up
    const qint64 service = clock.nsecsElapsed();
    MainWindow window(*midi);
    const qint64 created = clock.nsecsElapsed();
    window.show();
    const qint64 shown = clock.nsecsElapsed();
    QCoreApplication::processEvents();
    const qint64 painted = clock.nsecsElapsed();
    std::printf("toolkit %.1f\nconnect to MIDI service %.1f\nwindow created (port list, default "
                "output) %.1f\n"
                "shown (settings file, port switch) %.1f\nfirst events %.1f\n",
                toolkit / 1e6, (service - toolkit) / 1e6, (created - service) / 1e6,
                (shown - created) / 1e6, (painted - shown) / 1e6);
    return 0;
}
