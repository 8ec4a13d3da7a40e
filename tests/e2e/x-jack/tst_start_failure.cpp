#include <QProcess>
#include <QTest>

// The window program started where it cannot show a window: it says why on stderr and exits with
// status 1 (not a crash), and prints nothing on stdout.
class TestStartFailure : public QObject {
    Q_OBJECT

private slots:
    void saysWhyAndExits_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value"); // empty: the variable is removed
        QTest::addColumn<QString>("reason");
        QTest::newRow("no display") << "DISPLAY"
                                    << ""
                                    << "could not connect to display";
        QTest::newRow("display refuses") << "DISPLAY"
                                         << ":233"
                                         << "could not connect to display :233";
        QTest::newRow("no platform plugin") << "QT_QPA_PLATFORM"
                                            << "no-such-platform"
                                            << "no-such-platform";
    }

    void saysWhyAndExits() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, reason);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":233")); // no X server there
        if (value.isEmpty())
            env.remove(variable);
        else
            env.insert(variable, value);
        // No MIDI service either: the start must not wait for one.
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), QStringLiteral("dodoraz-test-none"));
        env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZAVEZUDOZ_EXE), {});
        QVERIFY(p.waitForStarted());
        const bool ended = p.waitForFinished(30000);
        if (!ended)
            p.kill();
        QVERIFY2(ended, "the program kept running without a window");
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains(reason), qPrintable(err));
        QVERIFY2(err.startsWith("zavezudoz: "), qPrintable(err));
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestStartFailure)
#include "tst_start_failure.moc"
