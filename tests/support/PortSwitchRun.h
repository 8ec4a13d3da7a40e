#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <vector>

// One run of the port_switches program beside a MIDI service: how it ended, the messages it sent
// (as it printed them) and what it said on stderr.
struct PortSwitchRun {
    int exitCode = -1; // -1: it crashed or did not end within the limit
    std::vector<std::vector<int>> sent;
    QString err;

    // `under`: a program to run it under (valgrind and its options), else empty.
    PortSwitchRun(const QString& program, const QProcessEnvironment& env, int switches,
                  const QString& receiverPort, QStringList under = {}) {
        QProcess p;
        p.setProcessEnvironment(env);
        under << program << QString::number(switches) << receiverPort;
        p.start(under.takeFirst(), under);
        // PipeWire's library takes a graph cycle (21 ms) for each switch; valgrind is slow.
        if (!p.waitForFinished(switches * 200 + 60000)) {
            p.kill();
            p.waitForFinished(2000);
        } else if (p.exitStatus() == QProcess::NormalExit) {
            exitCode = p.exitCode();
        }
        err = QString::fromLocal8Bit(p.readAllStandardError());
        for (const QString& line : QString::fromLatin1(p.readAllStandardOutput()).split('\n')) {
            std::vector<int> bytes;
            for (const QString& word : line.split(' ', Qt::SkipEmptyParts))
                bytes.push_back(word.toInt(nullptr, 16));
            if (!bytes.empty())
                sent.push_back(bytes);
        }
    }
};
