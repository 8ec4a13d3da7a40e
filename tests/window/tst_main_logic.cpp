#include "window/ControlLists.h"
#include "window/ErrorBoxText.h"

#include <QRegularExpression>
#include <QTest>
#include <map>

// The window's fixed lists and its error text, without a toolkit.

namespace {

QStringList texts(const std::vector<std::string>& entries) {
    QStringList list;
    for (const std::string& entry : entries)
        list << QString::fromStdString(entry);
    return list;
}

} // namespace

class TestMainLogic : public QObject {
    Q_OBJECT

private slots:
    void listEntries() {
        QCOMPARE(texts(ModeEntries()),
                 QStringList({"Changeover key contacts", "Parallel key contacts",
                              "Changeover stop contacts (since 3.2018)"}));
        QCOMPARE(texts(CurveEntries()),
                 QStringList({"Curve 0 (Linear)", "Curve 1 (Logarithmic)", "Curve 2 (Exponential)",
                              "Curve 3 (S-type)", "Curve 4 (N-type)", "Curve 5 (Custom1)",
                              "Curve 6 (Custom2)", "Curve 7 (Custom3)", ""}));
        QStringList channels;
        for (int i = 1; i <= 16; ++i)
            channels << QString::number(i);
        QCOMPARE(texts(ChannelEntries()), channels);
        const QStringList controllers = texts(ControllerEntries());
        QCOMPARE(controllers.size(), 128);
        QCOMPARE(controllers.filter(QRegularExpression("^\\d+:$")).size(), 61);
        const std::map<int, QString> spot{{0, "0:Bank select"},
                                          {3, "3:"},
                                          {7, "7:Volume (coarse)"},
                                          {15, "15:Sider 2 (coarse)"},
                                          {32, "32:Bank select (fine)"},
                                          {65, "65:Portamento  on/off"},
                                          {80, "80:General purpose button 1 on/off"},
                                          {97, "97:Data entry -1"},
                                          {127, "127:Poly operation"}};
        for (const auto& [n, text] : spot)
            QCOMPARE(controllers[n], text);
        for (int n = 0; n < 128; ++n)
            QVERIFY(controllers[n].startsWith(QString::number(n) + ":"));
    }

    void errorBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Invalid device ID"
                                << "Invalid device ID.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("exclamation") << "Done!"
                                     << "Done!";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("parenthesis") << "(x)"
                                     << "(x)";
        QTest::newRow("comma") << "a,"
                               << "a,";
        QTest::newRow("slash, code 47") << "a/"
                                        << "a/.";
        QTest::newRow("digit") << "port 5"
                               << "port 5.";
        QTest::newRow("path") << "Unable to write to /x/zavezudoz.INI"
                              << "Unable to write to /x/zavezudoz.INI.";
        QTest::newRow("beyond ASCII") << "Port \u00e9"
                                      << "Port \u00e9.";
    }
    void errorBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(QString::fromStdString(ErrorBoxText(message.toStdString())), shown);
        QCOMPARE(ApplicationTitle(), std::string("dodoraz - Configuration Utility"));
    }
};

QTEST_APPLESS_MAIN(TestMainLogic)
#include "tst_main_logic.moc"
