// The send path through the real window and the real JACK path: from the send button going down
// (the event the window hands to its unit) to the message handed to the MIDI service (the moment
// the send action starts its pause), and from there to the message arriving at a JACK receiver.
// Prints medians and 99th percentiles. Needs a running JACK server (JACK_DEFAULT_SERVER) and
// QT_QPA_PLATFORM=offscreen.
#include "midi/PortListControl.h"
#include "midi/rtmidi/RtMidiSystem.h"
#include "settings/SettingsLocation.h"
#include "window/qt/MainWindow.h"

#include <QApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// A JACK client with one MIDI input: notes the JACK clock when a message arrives.
struct Receiver {
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::atomic<jack_time_t> arrived{0};
    std::atomic<int> xruns{0}; // cycles the server reported late: a message may be lost in one

    static int xrun(void* self) {
        ++static_cast<Receiver*>(self)->xruns;
        return 0;
    }

    static int process(jack_nframes_t frames, void* self) {
        auto& r = *static_cast<Receiver*>(self);
        void* buffer = jack_port_get_buffer(r.port, frames);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) == 0 && event.size == 17)
                r.arrived = jack_get_time(); // the moment the bytes are in the receiver's hands
        }
        return 0;
    }
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int sends = argc > 1 ? std::atoi(argv[1]) : 200;

    Receiver receiver;
    receiver.client = jack_client_open("bench-receiver", JackNoStartServer, nullptr);
    if (!receiver.client) {
        std::fprintf(stderr, "no JACK server\n");
        return 2;
    }
    receiver.port =
        jack_port_register(receiver.client, "input", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(receiver.client, &Receiver::process, &receiver);
    jack_set_xrun_callback(receiver.client, &Receiver::xrun, &receiver);
    jack_activate(receiver.client);
    const double periodUs =
        1e6 * jack_get_buffer_size(receiver.client) / jack_get_sample_rate(receiver.client);

    std::chrono::steady_clock::time_point pressed;
    double handoffUs = 0;
    jack_time_t handoffJack = 0;
    SystemFunctions services = SystemFunctions::System();
    services.sleep = [&](int) { // the send action pauses right after the hand-off
        handoffUs =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - pressed)
                .count();
        handoffJack = jack_get_time();
    };
    services.beep = [] {
    };
    services.showError = [](const QString& message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    };
    services.settingsPath = [] {
        return SettingsLocation(std::string("/nonexistent/zavezudoz.INI"));
    };

    // The program's client name, on the program's worker.
    const std::unique_ptr<MidiSystem> midi =
        OpenRtMidiSystem("dodoraz", RtMidiSystem::Service::Jack);
    MainWindow window(*midi, services);
    window.show();
    PortListControl& ports = window.PortList();
    for (int entry = 0; entry < ports.EntryCount(); ++entry)
        if (ports.EntryText(entry) == "bench-receiver:input")
            ports.SelectEntry(entry);
    window.Unit().OnPortListChange(); // a user's pick: switches the port

    std::vector<double> handoffs, arrivals;
    int lostInLateCycles = 0;
    for (int i = 0; i < sends; ++i) {
        receiver.arrived = 0;
        const int xrunsBefore = receiver.xruns;
        // Press at any point of the JACK period, not in step with the last arrival.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::rand() % static_cast<int>(periodUs)));
        pressed = std::chrono::steady_clock::now();
        window.Unit().OnSendBtnMouseDown(MouseButton::Left, 10, 10);
        handoffs.push_back(handoffUs);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (receiver.arrived == 0 && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (receiver.arrived == 0) {
            // A JACK cycle that runs late may drop what a client wrote in it (the server starts
            // the next cycle before the receiver has read): counted, not timed. A message lost
            // in time without a late cycle is a fault.
            const int late = receiver.xruns - xrunsBefore;
            std::fprintf(stderr, "message %d did not arrive (late cycles meanwhile: %d)\n", i,
                         late);
            if (late == 0)
                return 1;
            ++lostInLateCycles;
            continue;
        }
        arrivals.push_back(static_cast<double>(receiver.arrived - handoffJack));
    }
    std::printf("handoff_us %.1f %.1f\narrival_us %.1f %.1f\nperiod_us %.1f\nlate_cycles %d\n"
                "lost_in_late_cycles %d\n",
                percentile(handoffs, 0.5), percentile(handoffs, 0.99), percentile(arrivals, 0.5),
                percentile(arrivals, 0.99), periodUs, receiver.xruns.load(), lostInLateCycles);
    jack_client_close(receiver.client);
    return 0;
}
