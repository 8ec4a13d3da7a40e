#include "midi/PortBaseName.h"

#include <QTest>

// Names as the services give them: only the sequencer's trailing numbers go.
class TestPortBaseName : public QObject {
    Q_OBJECT

private slots:
    void baseName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::newRow("sequencer client") << "aseqdump:aseqdump 128:0"
                                          << "aseqdump:aseqdump";
        QTest::newRow("device") << "Virtual Raw MIDI 0-0:VirMIDI 0-0 20:0"
                                << "Virtual Raw MIDI 0-0:VirMIDI 0-0";
        QTest::newRow("high numbers") << "zerlan:zerlan MIDI 1 131:15"
                                      << "zerlan:zerlan MIDI 1";
        QTest::newRow("JACK port") << "receiver:input"
                                   << "receiver:input";
        QTest::newRow("digits without colon") << "Port 20"
                                              << "Port 20";
        QTest::newRow("no blank before") << "Port20:0"
                                         << "Port20:0";
        QTest::newRow("colon without client") << "Port :0"
                                              << "Port :0";
        QTest::newRow("colon without port") << "Port 20:"
                                            << "Port 20:";
        QTest::newRow("numbers alone") << " 20:0"
                                       << " 20:0";
        QTest::newRow("only numbers") << "20:0"
                                      << "20:0";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("two blanks") << "Port  20:0"
                                    << "Port ";
    }

    void baseName() {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QCOMPARE(QString::fromStdString(PortBaseName(name.toStdString())), base);
    }
};

QTEST_APPLESS_MAIN(TestPortBaseName)
#include "tst_port_base_name.moc"
