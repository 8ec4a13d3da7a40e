#include "config/ConfigMessage.h"

#include <QTest>
#include <limits>

using Bytes = std::vector<int>;
Q_DECLARE_METATYPE(TDeviceSettings)

namespace {

TDeviceSettings settings(int mode, int rate, int curve, int channel, int p1, int p2, int p3) {
    return TDeviceSettings{0, mode, rate, curve, channel, p1, p2, p3};
}

Bytes toInts(const ConfigMessage& m) {
    return Bytes(m.begin(), m.end());
}

} // namespace

class TestConfigMessage : public QObject {
    Q_OBJECT

private slots:
    void wholeMessage_data() {
        QTest::addColumn<TDeviceSettings>("in");
        QTest::addColumn<Bytes>("out");
        // The window's values when no settings file exists.
        QTest::newRow("first start") << settings(0, 1, 0, 0, 7, 8, 9)
                                     << Bytes{0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x00, 0x7F, 0x7E,
                                              0x00, 0x00, 0x00, 0x07, 0x08, 0x09, 0x00, 0xF7};
        QTest::newRow("all zero") << settings(0, 0, 0, 0, 0, 0, 0)
                                  << Bytes{0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x00, 0x7F, 0x7F,
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF7};
        QTest::newRow("upper ends") << settings(2, 16383, 8, 15, 127, 127, 127)
                                    << Bytes{0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x02, 0x00, 0x00,
                                             0x08, 0x0F, 0x00, 0x7F, 0x7F, 0x7F, 0x00, 0xF7};
        QTest::newRow("no selection anywhere")
            << settings(-1, 8192, -1, -1, -1, -1, -1)
            << Bytes{0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x7F, 0x3F, 0x7F,
                     0x7F, 0x7F, 0x00, 0x7F, 0x7F, 0x7F, 0x00, 0xF7};
        QTest::newRow("above 127 keeps seven bits")
            << settings(130, 100, 0x1FF, 0x90, 128, 255, 256)
            << Bytes{0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x02, 0x7F, 0x1B,
                     0x7F, 0x10, 0x00, 0x00, 0x7F, 0x00, 0x00, 0xF7};
        QTest::newRow("fields kept apart")
            << settings(1, 16000, 3, 9, 64, 65, 66)
            << Bytes{0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x01, 0x02, 0x7F,
                     0x03, 0x09, 0x00, 0x40, 0x41, 0x42, 0x00, 0xF7};
    }
    void wholeMessage() {
        QFETCH(TDeviceSettings, in);
        QFETCH(Bytes, out);
        QCOMPARE(toInts(BuildConfigMessage(in)), out);
    }

    void scanValue_data() {
        QTest::addColumn<int>("scanrate");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::newRow("slider at 0") << 0 << 0x7F << 0x7F;
        QTest::newRow("slider at 1") << 1 << 0x7F << 0x7E;
        QTest::newRow("middle") << 8192 << 0x3F << 0x7F;
        QTest::newRow("one below max") << 16382 << 0x00 << 0x01;
        QTest::newRow("slider at max") << 16383 << 0x00 << 0x00;
        QTest::newRow("seven-bit boundary") << 16383 - 128 << 0x01 << 0x00;
    }
    void scanValue() {
        QFETCH(int, scanrate);
        QFETCH(int, high);
        QFETCH(int, low);
        const ConfigMessage m = BuildConfigMessage(settings(0, scanrate, 0, 0, 0, 0, 0));
        QCOMPARE(int(m[7]), high);
        QCOMPARE(int(m[8]), low);
        QCOMPARE(((m[7] << 7) | m[8]), ScanPeriodValue(scanrate));
    }

    // Whatever the values, the frame stays intact and every inner byte is a MIDI data byte.
    void dataBytesForAnyInput() {
        const std::int32_t probes[] = {std::numeric_limits<std::int32_t>::min(),
                                       -65536,
                                       -129,
                                       -2,
                                       -1,
                                       0,
                                       1,
                                       127,
                                       128,
                                       255,
                                       16383,
                                       16384,
                                       65535,
                                       std::numeric_limits<std::int32_t>::max()};
        for (std::int32_t a : probes) {
            for (std::int32_t b : probes) {
                const ConfigMessage m = BuildConfigMessage(settings(a, b, a, b, b, a, b));
                QCOMPARE(m.size(), ConfigMessageSize);
                QCOMPARE(int(m.front()), 0xF0);
                QCOMPARE(int(m.back()), 0xF7);
                for (std::size_t i = 1; i <= 15; ++i)
                    QVERIFY2(
                        m[i] < 0x80,
                        qPrintable(QStringLiteral("offset %1 for %2/%3").arg(i).arg(a).arg(b)));
                QCOMPARE(int(m[11]), 0);
                QCOMPARE(int(m[15]), 0);
            }
        }
    }

    // The port is not part of the message.
    void portIndexNotSent() {
        TDeviceSettings a = settings(1, 2, 3, 4, 5, 6, 7);
        TDeviceSettings b = a;
        b.PortIndex = 5;
        QCOMPARE(BuildConfigMessage(a), BuildConfigMessage(b));
    }
};

QTEST_APPLESS_MAIN(TestConfigMessage)
#include "tst_config_message.moc"
