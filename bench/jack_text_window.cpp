// The floor for start-up of a window that lists JACK ports before it shows: the text window, plus
// a JACK client that a thread started at the top of main opens, activates and asks for the MIDI
// input ports, as the utility does before its window shows. Nothing else of the utility.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>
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
    window.setWindowTitle(QStringLiteral("jack text window"));
    window.setFixedSize(315, 332);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    window.setFont(font);
    auto* line = new QLabel(QStringLiteral("MIDI Output port:"), &window);
    line->move(12, 12);
    connecting.join();
    window.show();
    return QApplication::exec();
}
