#include "config/ConfigMessage.h"
#include "midi/EmidioutputError.h"
#include "midi/MidiOutput.h"
#include "midi/PortListControl.h"
#include "midi/PortOperations.h"
#include "qtsupport/PostToThread.h"
#include "support/FakeMidiSystem.h"
#include "support/VectorPortList.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

using Log = std::vector<std::string>;

namespace {

// Runs f and returns the text of the EmidioutputError it raised ("" when none).
template <typename F> QString raised(F&& f) {
    try {
        f();
    } catch (const EmidioutputError& e) {
        return QString::fromStdString(e.message());
    }
    return {};
}

const ConfigMessage example = BuildConfigMessage(TDeviceSettings{});

void sendExample(TMidiOutput& out) {
    out.SendLong(example.data(), static_cast<std::uint16_t>(example.size()));
}

} // namespace

class TestMidiOutput : public QObject {
    Q_OBJECT

    FakeMidiSystem sys;

private slots:
    void init() {
        sys = FakeMidiSystem{};
        sys.devices = {"Synth A", "Interface B"};
    }

    void deviceIdRules() {
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        QCOMPARE(out.DeviceCount(), 2);
        QCOMPARE(out.ProductName(), std::string());

        out.SetDeviceID(-1);
        QCOMPARE(out.ProductName(), sys.defaultName);
        out.SetDeviceID(1);
        QCOMPARE(out.ProductName(), std::string("Interface B"));
        QCOMPARE(out.DeviceID(), 1);

        // The count is asked afresh: a device that vanished since the component was made.
        const int before = sys.countCalls;
        sys.devices.pop_back();
        QCOMPARE(raised([&] { out.SetDeviceID(1); }), QString("Invalid device ID"));
        QCOMPARE(sys.countCalls, before + 1);
        QCOMPARE(out.ProductName(), std::string("Interface B")); // untouched by the refused set

        // -1 passes even with no devices at all; numbers below -1 reach the service, which refuses.
        sys.devices.clear();
        out.SetDeviceID(-1);
        QCOMPARE(raised([&] { out.SetDeviceID(-2); }),
                 QString("The specified device identifier is out of range"));
        QCOMPARE(out.DeviceID(), -2); // stored before the service was asked
        QVERIFY(!out.Open());

        out.SetDeviceID(-1);
        QVERIFY(out.Open());
        QCOMPARE(raised([&] { out.SetDeviceID(-1); }),
                 QString("Change to DeviceID while device was open"));
    }

    void systemTexts_data() {
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString long200 = QString(200, QChar('x'));
        const QString umlauts = QString(130, QChar(0xFC)); // two UTF-8 bytes each
        QTest::newRow("own text") << true << "Device busy"
                                  << "Device busy";
        QTest::newRow("cut to 127") << true << long200 << long200.left(127);
        QTest::newRow("cut by characters") << true << umlauts << umlauts.left(127);
        QTest::newRow("no text") << false << ""
                                 << "Specified error number is out of range";
    }
    void systemTexts() {
        QFETCH(bool, hasText);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        sys.refusalText = hasText ? std::optional(text.toStdString()) : std::nullopt;
        sys.refuseDescribe = {0};
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        QCOMPARE(raised([&] { out.SetDeviceID(0); }), shown);
        out.SetDeviceID(1);
        QVERIFY(out.Open());
        sys.refuseSend = true;
        QCOMPARE(raised([&] { sendExample(out); }), shown);
        sys.refuseClose = true;
        QCOMPARE(raised([&] { out.Close(); }), shown);
    }

    void openAndCloseResults() {
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        QVERIFY(!out.Close());    // nothing open: nothing asked of the service
        QVERIFY(sys.log.empty()); // not even the device count

        sys.refuseOpen = {0};
        out.SetDeviceID(0);
        QVERIFY(!out.Open());
        QVERIFY(!out.IsOpen());

        out.SetDeviceID(1);
        QVERIFY(out.Open());
        QVERIFY(out.Close());
        QVERIFY(!out.IsOpen());
        QVERIFY(sys.openPorts.empty());
    }

    void sendCopiesAndReleasesOnOwnerThread() {
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        out.SetDeviceID(0);
        QVERIFY(out.Open());

        int notified = 0;
        QThread* notifiedOn = nullptr;
        out.Onmidioutput = [&] {
            ++notified;
            notifiedOn = QThread::currentThread();
        };

        const ConfigMessage original = BuildConfigMessage(TDeviceSettings{0, 0, 0, 0, 0, 0, 0, 0});
        ConfigMessage message = original;
        out.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
        message.fill(0xEE); // the caller's bytes may change at once: the component sent a copy
        QCOMPARE(out.PendingBuffers(), std::size_t(1));

        sys.completeAllFromServiceThread();
        QCOMPARE(sys.sent.size(), std::size_t(1));
        QCOMPARE(sys.sent[0], std::vector<std::uint8_t>(original.begin(), original.end()));
        // Reported from the service's thread, but released only by the owner's event loop.
        QCOMPARE(out.PendingBuffers(), std::size_t(1));
        QCOMPARE(notified, 0);
        QCoreApplication::processEvents();
        QCOMPARE(out.PendingBuffers(), std::size_t(0));
        QCOMPARE(notified, 1);
        QCOMPARE(notifiedOn, QThread::currentThread());
    }

    // A release posted to the owner's queue after the component went finds it gone and does
    // nothing (under the sanitizer build, a release that touched it would fail).
    void releaseAfterTheComponentWent() {
        int notified = 0;
        {
            TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
            out.Onmidioutput = [&] {
                ++notified;
            };
            SwitchPort(out, 1);
            sendExample(out);
            sys.completeAllFromServiceThread();
        }
        QCoreApplication::processEvents();
        QCOMPARE(notified, 0);
        QCOMPARE(sys.sent.size(), std::size_t(1));
    }

    void sendFailures() {
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        // No port open: the service refuses the handle.
        QCOMPARE(raised([&] { sendExample(out); }), QString("Invalid handle"));
        QCOMPARE(out.PendingBuffers(), std::size_t(0));

        out.SetDeviceID(0);
        QVERIFY(out.Open());
        sys.refuseSend = true;
        QCOMPARE(raised([&] { sendExample(out); }), QString("The service refused"));
        QCOMPARE(out.PendingBuffers(), std::size_t(0));
        QVERIFY(out.IsOpen());
    }

    void buildPortList() {
        sys.devices = {"Same name", "Same name", "Other"};
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        VectorPortList list;
        BuildPortList(out, list);
        QVERIFY(list.entries == (Log{"Default output", "Same name", "Same name", "Other"}));
        QCOMPARE(list.selected, 0);
        QCOMPARE(sys.lastOpenDevice(), std::string("-1"));

        // Two entries of the same name stay apart by position.
        SwitchPort(out, 2);
        QCOMPARE(sys.lastOpenDevice(), std::string("1"));
        QCOMPARE(sys.openPorts.size(), std::size_t(1));
    }

    void buildPortListStopsAtRefusedDevice() {
        sys.refuseDescribe = {1};
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        VectorPortList list;
        QCOMPARE(raised([&] { BuildPortList(out, list); }), QString("The service refused"));
        QVERIFY(list.entries == (Log{"Default output", "Synth A"}));
        QCOMPARE(list.selected, -1);
        QVERIFY(sys.openPorts.empty());
    }

    void noDevices() {
        sys.devices.clear();
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        VectorPortList list;
        BuildPortList(out, list);
        QVERIFY(list.entries == Log{"Default output"});
        QCOMPARE(sys.lastOpenDevice(), std::string("-1"));
    }

    void switchOrder() {
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        SwitchPort(out, 1);
        sys.log.clear();
        SwitchPort(out, 2);
        QVERIFY(sys.log == (Log{"close 0", "count", "describe 1", "open 1"}));
    }

    void switchCloseRefused() {
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        SwitchPort(out, 1);
        sys.refuseClose = true;
        QCOMPARE(raised([&] { SwitchPort(out, 2); }), QString("The service refused"));
        QCOMPARE(out.DeviceID(), 0); // nothing after the close ran
        sys.log.clear();
        sendExample(out); // still goes to the old port
        QVERIFY(sys.log == Log{"send 0"});
    }

    void switchDeviceRefused() {
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        SwitchPort(out, 1);
        // No selection: device -2, which the service refuses; the old port is closed by then.
        QCOMPARE(raised([&] { SwitchPort(out, -1); }),
                 QString("The specified device identifier is out of range"));
        QVERIFY(!out.IsOpen());
        QVERIFY(sys.openPorts.empty());
        QCOMPARE(raised([&] { sendExample(out); }), QString("Invalid handle"));
    }

    void switchToVanishedDevice() {
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        VectorPortList list;
        BuildPortList(out, list);
        sys.devices.pop_back();
        QCOMPARE(raised([&] { SwitchPort(out, 2); }), QString("Invalid device ID"));
        QVERIFY(!out.IsOpen());
    }

    void switchOpenFailsSilently() {
        sys.refuseOpen = {1};
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        SwitchPort(out, 2);
        QVERIFY(!out.IsOpen());
        QCOMPARE(raised([&] { sendExample(out); }), QString("Invalid handle"));
    }

    void closePort() {
        TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
        SwitchPort(out, 1);
        ClosePort(out);
        QVERIFY(sys.openPorts.empty());
        sys.log.clear();
        ClosePort(out);
        QVERIFY(sys.log.empty());
    }

    void destructionClosesPort() {
        {
            TMidiOutput out(sys, PostToThread(QCoreApplication::instance()));
            SwitchPort(out, 1);
        }
        QVERIFY(sys.openPorts.empty());
    }
};

QTEST_GUILESS_MAIN(TestMidiOutput)
#include "tst_midi_output.moc"
