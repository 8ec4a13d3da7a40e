// Fast port switches through the real MIDI path, as arrow keys held down in the port list make
// them: the window's own port and a device's port in turn, and after every tenth switch a send on
// the device's port, each send a different message. At each switch to its own port the program
// asks how many ports are connected to it, as a press of the window's button there does: that
// makes the port in the service at once (it is otherwise made only once the calls stop). Runs
// beside the MIDI service the environment names (a JACK server or PipeWire's JACK library).
//   port_switches SWITCHES RECEIVER_PORT
// Prints the bytes of each message sent, one line each ("b0 b1 ..." in hex); exits 0 when every
// switch and send succeeded, else 1 with the failure on stderr (2: wrong arguments, or the
// receiver is not listed).
#include "config/ConfigMessage.h"
#include "midi/MidiOutput.h"
#include "midi/PortOperations.h"
#include "midi/rtmidi/RtMidiSystem.h"
#include "support/VectorPortList.h"
#include "window/qt/PostToThread.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: port_switches SWITCHES RECEIVER_PORT\n");
        return 2;
    }
    const int switches = std::atoi(argv[1]);
    const std::string receiver = argv[2];

    const std::unique_ptr<MidiSystem> system =
        OpenRtMidiSystem("dodoraz-switches", RtMidiSystem::Service::Jack);
    TMidiOutput output(*system, PostToThread(QCoreApplication::instance()));
    VectorPortList list;
    BuildPortList(output, list); // opens entry 0, the window's own port
    const auto found = std::find(list.entries.begin(), list.entries.end(), receiver);
    if (found == list.entries.end()) {
        std::fprintf(stderr, "%s is not listed\n", receiver.c_str());
        return 2;
    }
    const int device = static_cast<int>(found - list.entries.begin());
    TDeviceSettings settings;
    try {
        for (int i = 1; i <= switches; ++i) {
            SwitchPort(output, i % 2 == 1 ? device : 0);
            if (i % 2 == 0 && !output.ConnectionCount())
                throw std::runtime_error("no connection count of the window's own port");
            if (i % 10 != 9)
                continue;
            settings.Scanrate = i % 16384;
            const ConfigMessage message = BuildConfigMessage(settings);
            output.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
            for (const std::uint8_t byte : message)
                std::printf("%02x ", byte);
            std::printf("\n");
            QCoreApplication::processEvents();
        }
        ClosePort(output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
