#include "settings/IniValue.h"

#include <QTest>

class TestIniValue : public QObject {
    Q_OBJECT

private slots:
    void convert_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("value"); // with the default 42
        const int def = 42;
        // Accepted forms.
        QTest::newRow("0x7F") << QByteArray("0x7F") << 127;
        QTest::newRow("0X7f") << QByteArray("0X7f") << 127;
        QTest::newRow("$7F") << QByteArray("$7F") << 127;
        QTest::newRow("x7F") << QByteArray("x7F") << 127;
        QTest::newRow("X7f") << QByteArray("X7f") << 127;
        QTest::newRow("-$10") << QByteArray("-$10") << -16;
        QTest::newRow("$FFFFFFFF") << QByteArray("$FFFFFFFF") << -1;
        QTest::newRow("-$FFFFFFFF") << QByteArray("-$FFFFFFFF") << 1;
        QTest::newRow("$80000000") << QByteArray("$80000000") << int(0x80000000U);
        QTest::newRow("leading zeros before 8 hex digits") << QByteArray("$000FFFFFFFF") << -1;
        QTest::newRow("two leading blanks") << QByteArray("  12") << 12;
        QTest::newRow("+12") << QByteArray("+12") << 12;
        QTest::newRow("007") << QByteArray("007") << 7;
        QTest::newRow("0") << QByteArray("0") << 0;
        QTest::newRow("-0") << QByteArray("-0") << 0;
        QTest::newRow("-1") << QByteArray("-1") << -1;
        QTest::newRow("max") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("min") << QByteArray("-2147483648") << int(-2147483647 - 1);
        QTest::newRow("min with leading zeros")
            << QByteArray("-0002147483648") << int(-2147483647 - 1);
        QTest::newRow("16383") << QByteArray("16383") << 16383;
        // Everything else gives the default.
        QTest::newRow("empty") << QByteArray("") << def;
        QTest::newRow("blanks only") << QByteArray("   ") << def;
        QTest::newRow("trailing blank") << QByteArray("12 ") << def;
        QTest::newRow("tab before") << QByteArray("\t12") << def;
        QTest::newRow("1.0") << QByteArray("1.0") << def;
        QTest::newRow("lone minus") << QByteArray("-") << def;
        QTest::newRow("lone plus") << QByteArray("+") << def;
        QTest::newRow("lone $") << QByteArray("$") << def;
        QTest::newRow("lone 0x") << QByteArray("0x") << def;
        QTest::newRow("lone x") << QByteArray("x") << def;
        QTest::newRow("minus blank 5") << QByteArray("- 5") << def;
        QTest::newRow("two signs") << QByteArray("+-5") << def;
        QTest::newRow("one above max") << QByteArray("2147483648") << def;
        QTest::newRow("one below min") << QByteArray("-2147483649") << def;
        QTest::newRow("huge") << QByteArray("99999999999999999999999") << def;
        QTest::newRow("nine hex digits") << QByteArray("$100000000") << def;
        QTest::newRow("bad hex digit") << QByteArray("$7G") << def;
        QTest::newRow("hex then junk") << QByteArray("0x7F ") << def;
        QTest::newRow("letters") << QByteArray("abc") << def;
        QTest::newRow("prefix 0x after $") << QByteArray("$0x1") << def;
        QTest::newRow("sign after prefix") << QByteArray("$-1") << def;
        QTest::newRow("exponent") << QByteArray("1e3") << def;
        QTest::newRow("nul inside") << QByteArray("1\0"
                                                  "2",
                                                  3)
                                    << def;
        QTest::newRow("utf-8 digit") << QByteArray("\xd9\xa1") << def;
    }
    void convert() {
        QFETCH(QByteArray, text);
        QFETCH(int, value);
        QCOMPARE(IniValueToInt(std::string_view(text.constData(), std::size_t(text.size())), 42),
                 value);
    }
};

QTEST_APPLESS_MAIN(TestIniValue)
#include "tst_ini_value.moc"
