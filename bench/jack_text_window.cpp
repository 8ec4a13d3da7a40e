// The floor for start-up of a window that lists JACK ports before it shows: the text window, plus
// a JACK client that a thread started at the top of main opens, activates and asks for the MIDI
// input ports, as the utility does before its window shows. Nothing else of the utility.
#include "TextWindow.h"

#include <QApplication>
#include <jack/jack.h>
#include <memory>
#include <thread>

namespace {
struct ClientClose {
    void operator()(jack_client_t* client) const { jack_client_close(client); }
};
} // namespace

int main(int argc, char* argv[]) {
    std::unique_ptr<jack_client_t, ClientClose> client;
    std::thread connecting([&client] {
        client.reset(jack_client_open("jack text window", JackNoStartServer, nullptr));
        if (!client)
            return;
        (void)jack_activate(client.get());
        jack_free(jack_get_ports(client.get(), nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput));
    });
    QApplication app(argc, argv);
    QWidget window;
    BuildTextWindow(window, QStringLiteral("jack text window"));
    connecting.join();
    window.show();
    return QApplication::exec();
}
