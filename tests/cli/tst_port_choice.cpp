#include "cli/PortChoice.h"

#include <QTest>

// Which entry --port-name picks from a port list as the ALSA sequencer or JACK names the ports.
class TestPortChoice : public QObject {
    Q_OBJECT

    static PortEntries entries(const QStringList& names) {
        PortEntries list;
        list.AddEntry("dodoraz virtual output (connect it to the device)");
        for (const QString& n : names)
            list.AddEntry(n.toStdString());
        return list;
    }

private slots:
    void find_data() {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("entry"); // -1: refused
        const QStringList alsa{"Midi Through:Midi Through Port-0 14:0",
                               "Virtual Raw MIDI 0-0:VirMIDI 0-0 20:0",
                               "Virtual Raw MIDI 0-1:VirMIDI 0-1 21:0", "aseqdump:aseqdump 128:0"};
        QTest::newRow("full name") << alsa << "aseqdump:aseqdump 128:0" << 4;
        QTest::newRow("name without the numbers") << alsa << "aseqdump:aseqdump" << 4;
        QTest::newRow("stale numbers do not match") << alsa << "aseqdump:aseqdump 129:0" << -1;
        QTest::newRow("unique part") << alsa << "virmidi 0-1" << 3;
        QTest::newRow("part of several") << alsa << "VirMIDI" << -1;
        QTest::newRow("nothing") << alsa << "zerlan" << -1;

        // The same device twice (or plugged in again beside a stale entry): the first answers.
        const QStringList twins{"zerlan:zerlan MIDI 1 24:0", "Other:Other 25:0",
                                "zerlan:zerlan MIDI 1 28:0"};
        QTest::newRow("twins by name") << twins << "zerlan:zerlan MIDI 1" << 1;
        QTest::newRow("twins by part") << twins << "ZERLAN" << 1;
        QTest::newRow("twin by full name") << twins << "zerlan:zerlan MIDI 1 28:0" << 3;

        const QStringList jack{"receiverA:input", "receiverB:input"};
        QTest::newRow("JACK full name") << jack << "receiverB:input" << 2;
        QTest::newRow("JACK part") << jack << "VERa" << 1;
        QTest::newRow("JACK part of both") << jack << "receiver" << -1;
    }

    void find() {
        QFETCH(QStringList, ports);
        QFETCH(QString, asked);
        QFETCH(int, entry);
        const PortEntries list = entries(ports);
        if (entry < 0) {
            QVERIFY_THROWS_EXCEPTION(PortNotFound, list.find(asked.toStdString()));
            return;
        }
        QCOMPARE(list.find(asked.toStdString()), entry);
    }
};

QTEST_APPLESS_MAIN(TestPortChoice)
#include "tst_port_choice.moc"
