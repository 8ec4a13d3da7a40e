#include "config/ScanTiming.h"

#include <QTest>

// Independent exact reference: period = (2240 + 2v) / 5 us, frequency = 2.5e8 / (1120 + v)
// hundredths of a hertz, v = 16383 - position, halves rounded up.
static QString reference(int position, const QString& point) {
    const qint64 v = 16383 - position;
    const qint64 periodFifths = 2240 + 2 * v;
    const QString period =
        QString::number(periodFifths / 5) + point + QString::number((periodFifths % 5) * 2) + "0";
    const qint64 num = 250'000'000;
    const qint64 den = 1120 + v;
    const qint64 hundredths = num / den + ((num % den) * 2 >= den ? 1 : 0);
    const QString freq = QString::number(hundredths / 100) + point +
                         QStringLiteral("%1").arg(hundredths % 100, 2, 10, QChar('0'));
    return period + " uS / " + freq + " Hz";
}

class TestScanTiming : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { SetDecimalSymbol("."); }

    void table_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "."
                           << "7001.20 uS / 142.83 Hz";
        QTest::newRow("1, first start") << 1 << "."
                                        << "7000.80 uS / 142.84 Hz";
        QTest::newRow("8192") << 8192 << "."
                              << "3724.40 uS / 268.50 Hz";
        QTest::newRow("11103, half up") << 11103 << "."
                                        << "2560.00 uS / 390.63 Hz";
        QTest::newRow("16223, half up") << 16223 << "."
                                        << "512.00 uS / 1953.13 Hz";
        QTest::newRow("16382") << 16382 << "."
                               << "448.40 uS / 2230.15 Hz";
        QTest::newRow("16383") << 16383 << "."
                               << "448.00 uS / 2232.14 Hz";
        QTest::newRow("comma") << 1 << ","
                               << "7000,80 uS / 142,84 Hz";
        QTest::newRow("empty symbol is a full stop") << 1 << ""
                                                     << "7000.80 uS / 142.84 Hz";
        QTest::newRow("multibyte symbol")
            << 16383 << QString(QChar(0x066B))
            << QString("448") + QChar(0x066B) + "00 uS / 2232" + QChar(0x066B) + "14 Hz";
        QTest::newRow("below range") << -5 << "."
                                     << "7001.20 uS / 142.83 Hz";
        QTest::newRow("above range") << 20000 << "."
                                     << "448.00 uS / 2232.14 Hz";
    }
    void table() {
        QFETCH(int, position);
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        SetDecimalSymbol(symbol.toStdString());
        QCOMPARE(QString::fromStdString(ScanTimingText(position)), text);
    }

    void everyPositionMatchesExactReference_data() {
        QTest::addColumn<QString>("symbol");
        QTest::newRow("full stop") << ".";
        QTest::newRow("comma") << ",";
    }
    void everyPositionMatchesExactReference() {
        QFETCH(QString, symbol);
        SetDecimalSymbol(symbol.toStdString());
        for (int position = 0; position <= 16383; ++position) {
            const QString got = QString::fromStdString(ScanTimingText(position));
            if (got != reference(position, symbol))
                QFAIL(qPrintable(QStringLiteral("position %1: %2, expected %3")
                                     .arg(position)
                                     .arg(got, reference(position, symbol))));
        }
    }
};

QTEST_APPLESS_MAIN(TestScanTiming)
#include "tst_scan_timing.moc"
