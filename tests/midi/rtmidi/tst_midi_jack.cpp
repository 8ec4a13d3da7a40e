#include "config/ConfigMessage.h"
#include "midi/EmidioutputError.h"
#include "midi/MidiOutput.h"
#include "midi/PortOperations.h"
#include "midi/rtmidi/RtMidiSystem.h"
#include "support/JackServer.h"
#include "support/PortSwitchRun.h"
#include "support/StderrCapture.h"
#include "support/VectorPortList.h"
#include "window/qt/PostToThread.h"

#include <QTest>
#include <algorithm>
#include <jack/jack.h>
#include <memory>
#include <mutex>

using Messages = std::vector<std::vector<int>>;

// A JACK client of the test's own that notes the name of every port the server registers, in the
// server's order.
class PortRegistrations {
public:
    PortRegistrations() {
        client_ = jack_client_open("registrations", JackNoStartServer, nullptr);
        if (!client_)
            return;
        jack_set_port_registration_callback(client_, &PortRegistrations::noted, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~PortRegistrations() {
        if (client_)
            jack_client_close(client_);
    }
    PortRegistrations(const PortRegistrations&) = delete;
    PortRegistrations& operator=(const PortRegistrations&) = delete;

    bool isOpen() const { return client_ != nullptr; }
    QStringList names() const {
        const std::lock_guard lock(mutex_);
        return names_;
    }

private:
    static void noted(jack_port_id_t id, int registered, void* self) {
        auto& me = *static_cast<PortRegistrations*>(self);
        const jack_port_t* port = registered ? jack_port_by_id(me.client_, id) : nullptr;
        if (!port)
            return;
        const std::lock_guard lock(me.mutex_);
        me.names_.append(QString::fromUtf8(jack_port_name(port)));
    }

    jack_client_t* client_ = nullptr;
    mutable std::mutex mutex_;
    QStringList names_;
};

// The real MIDI path: RtMidi over a private JACK server, with jack_midi_dump as the device.
class TestMidiJack : public QObject {
    Q_OBJECT

    std::unique_ptr<JackServer> jack;
    const ConfigMessage message = BuildConfigMessage(TDeviceSettings{});
    const std::vector<int> expected{0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x00, 0x7F, 0x7E,
                                    0x00, 0x00, 0x00, 0x07, 0x08, 0x09, 0x00, 0xF7};

    void send(TMidiOutput& out) {
        out.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
    }

private slots:
    // Run first, before any server exists under this name.
    void noServiceFailsQuietly() {
        qputenv("JACK_DEFAULT_SERVER", "dodoraz-test-no-such-server");
        qputenv("JACK_NO_START_SERVER", "1");
        StderrCapture err;
        const std::unique_ptr<MidiSystem> ownedSys =
            OpenRtMidiSystem("dodoraz-e2e", RtMidiSystem::Service::Jack);
        MidiSystem& sys = *ownedSys;
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        QCOMPARE(out.DeviceCount(), 0);
        QString text;
        try {
            out.SetDeviceID(-1);
        } catch (const EmidioutputError& e) {
            text = QString::fromStdString(e.message());
        }
        QVERIFY(!out.Open());
        QVERIFY2(text.startsWith("No MIDI service"), qPrintable(text));
        QCOMPARE(err.text(), QByteArray());
    }

    void startServer() {
        REQUIRE_JACK_TOOLS();
        jack = std::make_unique<JackServer>();
        QString why;
        QVERIFY2(jack->start(why), qPrintable(why));
        QVERIFY(jack->startReceiver());
    }

    void sendToReceiverPort() {
        QVERIFY(jack);
        StderrCapture err;
        const std::unique_ptr<MidiSystem> ownedSys =
            OpenRtMidiSystem("dodoraz-e2e", RtMidiSystem::Service::Jack);
        MidiSystem& sys = *ownedSys;
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        VectorPortList list;
        BuildPortList(out, list);
        QCOMPARE(list.entries.front(), std::string(RtMidiSystem::VirtualPortDescription));
        const auto it = std::find(list.entries.begin(), list.entries.end(), "receiver:input");
        QVERIFY(it != list.entries.end());

        SwitchPort(out, static_cast<int>(it - list.entries.begin()));
        QVERIFY(out.IsOpen());
        QVERIFY(jack->waitForConnection("dodoraz-e2e:output", "receiver:input"));
        send(out);
        const Messages got = jack->waitForMessages(1);
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], expected);
        QTRY_COMPARE(out.PendingBuffers(), std::size_t(0));

        // A send with no port open is refused, and nothing is delivered later on another port.
        ClosePort(out);
        QVERIFY_THROWS_EXCEPTION(EmidioutputError, send(out));
        QCOMPARE(err.text(), QByteArray());
    }

    void sendThroughVirtualPort() {
        QVERIFY(jack);
        const std::size_t before = jack->received().size();
        const std::unique_ptr<MidiSystem> ownedSys =
            OpenRtMidiSystem("dodoraz-e2e", RtMidiSystem::Service::Jack);
        MidiSystem& sys = *ownedSys;
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        VectorPortList list;
        BuildPortList(out, list); // opens entry 0, the virtual port
        QVERIFY(out.IsOpen());
        QVERIFY(jack->waitForPort("dodoraz-e2e:virtual output"));
        QVERIFY(jack->connect("dodoraz-e2e:virtual output", "receiver:input"));
        send(out);
        send(out);
        const Messages got = jack->waitForMessages(before + 2);
        QCOMPARE(got.size(), before + 2);
        QCOMPARE(got[before], expected);
        QCOMPARE(got[before + 1], expected);

        // The virtual port exists only while it is open.
        ClosePort(out);
        QTRY_VERIFY(!jack->ports().contains("dodoraz-e2e:virtual output"));
    }

    // The window opens entry 0, its own virtual output, as it is made, and the stored port before
    // it shows; a user stepping through the list passes over entry 0 as well. Such a pass leaves
    // no port of entry 0 in the server's graph (each port made and removed there waits for the
    // server's next cycle), while the port picked next is open and connected at once. Once the
    // calls stop on entry 0, its port is there for a patchbay.
    void entryZeroPassedOverMakesNoPort() {
        QVERIFY(jack);
        const PortRegistrations seen;
        QVERIFY(seen.isOpen());
        const std::unique_ptr<MidiSystem> ownedSys =
            OpenRtMidiSystem("dodoraz-e2e", RtMidiSystem::Service::Jack);
        TMidiOutput out(*ownedSys, PostToThread(QCoreApplication::instance()));
        VectorPortList list;
        BuildPortList(out, list); // opens entry 0
        QVERIFY(out.IsOpen());
        const auto it = std::find(list.entries.begin(), list.entries.end(), "receiver:input");
        QVERIFY(it != list.entries.end());
        const int receiver = static_cast<int>(it - list.entries.begin());
        SwitchPort(out, receiver);
        SwitchPort(out, 0);
        SwitchPort(out, receiver);
        QVERIFY(out.IsOpen());
        QVERIFY(jack->waitForConnection("dodoraz-e2e:output", "receiver:input"));
        // JACK tells of new ports in order: once the device port's is in, any earlier one is too.
        QTRY_VERIFY(seen.names().contains("dodoraz-e2e:output"));
        QVERIFY2(!seen.names().contains("dodoraz-e2e:virtual output"),
                 qPrintable(seen.names().join(", ")));

        SwitchPort(out, 0);
        QVERIFY(out.IsOpen());
        QVERIFY(jack->waitForPort("dodoraz-e2e:virtual output"));
        QVERIFY(!jack->ports().contains("dodoraz-e2e:output"));
        ClosePort(out);
        QTRY_VERIFY(!jack->ports().contains("dodoraz-e2e:virtual output"));
    }

    // What is connected to the open port, as the service counts it: none, then each connection.
    void connectionsOfTheOpenPort() {
        QVERIFY(jack);
        const std::unique_ptr<MidiSystem> ownedSys =
            OpenRtMidiSystem("dodoraz-e2e", RtMidiSystem::Service::Jack);
        MidiSystem& sys = *ownedSys;
        int count = -1;
        QVERIFY(!sys.connectionCount(1, count).isOk()); // no port open
        MidiSystem::Handle handle = 0;
        QVERIFY(sys.open(-1, handle).isOk());
        QVERIFY(jack->waitForPort("dodoraz-e2e:virtual output"));
        QVERIFY(sys.connectionCount(handle, count).isOk());
        QCOMPARE(count, 0);
        QVERIFY(jack->startReceiver("second"));
        for (const char* receiver : {"receiver:input", "second:input"})
            QVERIFY(jack->connect("dodoraz-e2e:virtual output", receiver));
        QVERIFY(sys.connectionCount(handle, count).isOk());
        QCOMPARE(count, 2);
        QVERIFY(!sys.connectionCount(handle + 1, count).isOk());
        QVERIFY(sys.close(handle).isOk());

        // A device port is connected to the device it was opened for.
        std::string name;
        int device = 0;
        while (sys.describe(device, name).isOk() && name != "receiver:input")
            ++device;
        QCOMPARE(name, std::string("receiver:input"));
        QVERIFY(sys.open(device, handle).isOk());
        QVERIFY(sys.connectionCount(handle, count).isOk());
        QCOMPARE(count, 1);
        QVERIFY(sys.close(handle).isOk());
    }

    // A port list with no entry chosen asks for device -2: the service says so in words a user
    // understands.
    void noEntryChosen() {
        QVERIFY(jack);
        const std::unique_ptr<MidiSystem> ownedSys =
            OpenRtMidiSystem("dodoraz-e2e", RtMidiSystem::Service::Jack);
        MidiSystem& sys = *ownedSys;
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        VectorPortList list;
        ListPorts(out, list);
        QString text;
        try {
            SwitchPort(out, -1);
        } catch (const EmidioutputError& e) {
            text = QString::fromStdString(e.message());
        }
        QCOMPARE(text, QString("No MIDI output port is chosen"));
        QVERIFY(!out.IsOpen());
    }

    // Device numbers name the ports they named when the list was taken: a client that leaves
    // meanwhile shifts nothing, its own entry no longer opens, and a port whose receiver leaves
    // while it is open stops sending and names the port.
    void portsGoneAfterListing() {
        QVERIFY(jack);
        QVERIFY(jack->startReceiver("early"));
        QVERIFY(jack->startReceiver("late"));
        const std::unique_ptr<MidiSystem> ownedSys =
            OpenRtMidiSystem("dodoraz-e2e", RtMidiSystem::Service::Jack);
        MidiSystem& sys = *ownedSys;
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        VectorPortList list;
        ListPorts(out, list);
        const auto entryOf = [&](const char* port) {
            const auto it = std::find(list.entries.begin(), list.entries.end(), port);
            return it == list.entries.end() ? -1 : static_cast<int>(it - list.entries.begin());
        };
        // The one that leaves stands before the other, so that the numbers after it shift.
        const bool earlyFirst = entryOf("early:input") < entryOf("late:input");
        const QString leaving = earlyFirst ? "early" : "late";
        const QString staying = earlyFirst ? "late" : "early";
        const int leavingEntry = entryOf(qPrintable(leaving + ":input"));
        const int stayingEntry = entryOf(qPrintable(staying + ":input"));
        QVERIFY(leavingEntry > 0 && stayingEntry > leavingEntry);
        QVERIFY(jack->stopReceiver(leaving));

        SwitchPort(out, stayingEntry);
        QVERIFY(out.IsOpen());
        QCOMPARE(out.ProductName(), (staying + ":input").toStdString());
        QVERIFY(jack->waitForConnection("dodoraz-e2e:output", staying + ":input"));
        send(out);
        const Messages got = jack->waitForMessages(1, staying);
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], expected);

        SwitchPort(out, leavingEntry);
        QVERIFY(!out.IsOpen());

        SwitchPort(out, stayingEntry);
        QVERIFY(jack->waitForConnection("dodoraz-e2e:output", staying + ":input"));
        QVERIFY(jack->stopReceiver(staying));
        QString text;
        try {
            send(out);
        } catch (const EmidioutputError& e) {
            text = QString::fromStdString(e.message());
        }
        QCOMPARE(text, "The MIDI output port \"" + staying + ":input\" is no longer there");
        QVERIFY(out.PortLost());
        QVERIFY(out.Close()); // a lost port closes without asking the service
    }

    // The server dies under an open port: the next send fails with a clear text, nothing hangs,
    // and once the server is back, switching to the port again works.
    void serverKilledAndBack() {
        QVERIFY(jack);
        const std::unique_ptr<MidiSystem> ownedSys =
            OpenRtMidiSystem("dodoraz-e2e", RtMidiSystem::Service::Jack);
        MidiSystem& sys = *ownedSys;
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        VectorPortList list;
        BuildPortList(out, list);
        QCoreApplication::processEvents(); // the idle moment in which the server watch starts
        SwitchPort(out, 1);
        QVERIFY(jack->waitForConnection("dodoraz-e2e:output", "receiver:input"));
        const std::size_t before = jack->received().size();
        send(out);
        QCOMPARE(jack->waitForMessages(before + 1).size(), before + 1);

        jack->killServer();
        // Sends may still succeed until JACK has told us; the first that fails says why.
        QString text;
        for (int attempt = 0; attempt < 100 && text.isEmpty(); ++attempt) {
            try {
                send(out);
                QTest::qWait(50);
            } catch (const EmidioutputError& e) {
                text = QString::fromStdString(e.message());
            }
        }
        QVERIFY2(text.contains("JACK server has stopped"), qPrintable(text));

        QString why;
        QVERIFY2(jack->restart(why), qPrintable(why));
        QVERIFY(jack->startReceiver());
        SwitchPort(out, 1);
        QVERIFY(out.IsOpen());
        QVERIFY(jack->waitForConnection("dodoraz-e2e:output", "receiver:input"));
        send(out);
        const Messages got = jack->waitForMessages(1);
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0], expected);
    }

    // Entry 0 opened again, and the server gone and back before the calls stop: the handle is
    // lost with the old server, and no port of it appears on the new one until entry 0 is opened
    // again.
    void dueVirtualPortGoesWithTheServer() {
        QVERIFY(jack);
        RtMidiSystem sys("dodoraz-e2e", RtMidiSystem::Service::Jack);
        MidiSystem::Handle handle = 0;
        QVERIFY(sys.open(-1, handle).isOk());
        sys.finishPending(); // the port, and the watch that sees the server go
        QVERIFY(jack->waitForPort("dodoraz-e2e:virtual output"));
        QVERIFY(sys.close(handle).isOk());
        QVERIFY(sys.open(-1, handle).isOk());

        jack->killServer();
        QTRY_VERIFY(sys.isLost(handle));
        QString why;
        QVERIFY2(jack->restart(why), qPrintable(why));
        QVERIFY(jack->startReceiver());
        sys.finishPending();
        QVERIFY(sys.isLost(handle));
        QVERIFY(!jack->ports().contains("dodoraz-e2e:virtual output"));
        QVERIFY(sys.close(handle).isOk());

        QVERIFY(sys.open(-1, handle).isOk());
        sys.finishPending();
        QVERIFY(jack->waitForPort("dodoraz-e2e:virtual output"));
        QVERIFY(sys.close(handle).isOk());
    }

    // Switches as fast as arrow keys held down in the port list make them, between the window's
    // own port and the receiver's, with sends between: each switch and send succeeds, nothing is
    // printed, and every message arrives whole, in order. With JACK's own library a port's close
    // does not wait for the next cycle: memcheck (or the sanitizers) show that it is safe.
    void fastSwitchesKeepSending_data() {
        QTest::addColumn<QStringList>("under");
        QTest::addColumn<int>("switches");
        QTest::newRow("plain") << QStringList() << 400;
#if defined(VALGRIND_EXE)
        QTest::newRow("memcheck") << QStringList{VALGRIND_EXE, "--tool=memcheck",
                                                 "--error-exitcode=9",
                                                 "--suppressions=" VALGRIND_SUPPRESSIONS}
                                  << 200;
#endif
    }

    void fastSwitchesKeepSending() {
        QFETCH(QStringList, under);
        QFETCH(int, switches);
        QVERIFY(jack);
        const std::size_t before = jack->received().size();
        const PortSwitchRun run(PORT_SWITCHES_EXE, jack->environment(), switches, "receiver:input",
                                under);
        QVERIFY2(run.exitCode == 0, qPrintable(QString::number(run.exitCode) + ": " + run.err));
        if (under.isEmpty())
            QCOMPARE(run.err, QString());
        QCOMPARE(run.sent.size(), static_cast<std::size_t>(switches / 10));
        const Messages got = jack->waitForMessages(before + run.sent.size());
        QCOMPARE(Messages(got.begin() + static_cast<std::ptrdiff_t>(before), got.end()), run.sent);
    }

    void cleanupTestCase() {
        jack.reset();
    }
};

QTEST_GUILESS_MAIN(TestMidiJack)
#include "tst_midi_jack.moc"
