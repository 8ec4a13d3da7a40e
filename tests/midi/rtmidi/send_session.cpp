// A session of many sends through the real MIDI path (RtMidi over a private JACK server, to
// jack_midi_dump), meant to run under valgrind memcheck. Exits non-zero when a message is lost,
// altered, or a send buffer is never released.
#include "config/ConfigMessage.h"
#include "midi/MidiOutput.h"
#include "midi/PortOperations.h"
#include "midi/rtmidi/RtMidiSystem.h"
#include "support/JackServer.h"
#include "support/VectorPortList.h"
#include "window/qt/PostToThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <cstdio>

// Sends a run of differing configuration messages to one receiver, then compares everything
// received with everything sent and checks that each send released its buffer. Events are
// processed between sends and again at the end, since release notifications come in through this
// thread's event loop. Exit status 2 means the server or receiver did not start, 3 that the
// receiver is not in the port list, and 1 that a check failed.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int sends = argc > 1 ? std::atoi(argv[1]) : 1000;

    JackServer jack(true);
    QString why;
    if (!jack.start(why) || !jack.startReceiver()) {
        std::fprintf(stderr, "no JACK server: %s\n", qPrintable(why));
        return 2;
    }
    // The inner block destroys the output before the system it refers to, and both while the JACK
    // server still runs.
    int failures = 0;
    {
        const std::unique_ptr<MidiSystem> ownedSystem =
            OpenRtMidiSystem("dodoraz-session", RtMidiSystem::Service::Jack);
        MidiSystem& system = *ownedSystem;
        TMidiOutput output(system, PostToThread(QCoreApplication::instance()));
        VectorPortList list;
        BuildPortList(output, list);
        const auto receiver = std::find(list.entries.begin(), list.entries.end(), "receiver:input");
        if (receiver == list.entries.end())
            return 3;
        SwitchPort(output, static_cast<int>(receiver - list.entries.begin()));

        int released = 0;
        output.Onmidioutput = [&] {
            ++released;
        };
        TDeviceSettings settings;
        std::vector<std::vector<int>> sent;
        for (int i = 0; i < sends; ++i) {
            // Both values wrap to stay in range, so neighbouring messages differ: send 130 has
            // Scanrate 130 and Pot1Controller 2. The pair repeats only after 16384 sends.
            settings.Scanrate = i % 16384;
            settings.Pot1Controller = i % 128;
            const ConfigMessage message = BuildConfigMessage(settings);
            output.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
            sent.emplace_back(message.begin(), message.end());
            // Keep within what the service queues per period: let the receiver catch up.
            if (i % 20 == 19 &&
                jack.waitForMessages(static_cast<std::size_t>(i + 1), "receiver", 10000).size() <
                    static_cast<std::size_t>(i + 1)) {
                std::fprintf(stderr, "messages stopped arriving after %d sends\n", i + 1);
                return 1;
            }
            QCoreApplication::processEvents();
        }
        const auto got = jack.waitForMessages(static_cast<std::size_t>(sends), "receiver", 60000);
        // A message can arrive before its buffer is released, so the releases get their own wait
        // of up to ten seconds.
        const QDeadlineTimer deadline(10000);
        while (output.PendingBuffers() != 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (got != sent) {
            std::fprintf(stderr, "received %zu of %d messages, or altered\n", got.size(), sends);
            ++failures;
        }
        // An empty queue is not enough: 999 notifications for 1000 sends also count as a failure.
        if (output.PendingBuffers() != 0 || released != sends) {
            std::fprintf(stderr, "%zu buffers not released, %d notifications\n",
                         output.PendingBuffers(), released);
            ++failures;
        }
        ClosePort(output);
    }
    std::printf("%d sends, %d failures\n", sends, failures);
    return failures == 0 ? 0 : 1;
}
