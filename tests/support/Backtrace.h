#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Where every thread of a running process stands: gdb's full backtrace of all threads, whole.
// gdb writes into a file (never a pipe that could fill) and gets at most 60 s. For a stripped
// program (an installed package's), `symbols` names an unstripped copy of the same build (the same
// build ID), whose function names and source lines the backtrace then shows; `prints` are
// expressions gdb prints after it.
inline QByteArray Backtrace(qint64 pid, const QString& label, const QString& symbols = {},
                            const QStringList& prints = {}) {
    QByteArray text =
        "==== backtrace of " + label.toUtf8() + " (pid " + QByteArray::number(pid) + ")\n";
    if (pid <= 0)
        return text + "not running\n";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gdb.txt"));
    QProcess gdb;
    gdb.setStandardOutputFile(file);
    gdb.setStandardErrorFile(file, QIODevice::Append);
    gdb.setStandardInputFile(QProcess::nullDevice());
    QStringList args;
    if (!symbols.isEmpty())
        args << symbols;
    args << QStringLiteral("-p") << QString::number(pid) << QStringLiteral("-batch")
         << QStringLiteral("-nx") << QStringLiteral("-ex") << QStringLiteral("set pagination off")
         << QStringLiteral("-ex") << QStringLiteral("thread apply all bt");
    for (const QString& expression : prints)
        args << QStringLiteral("-ex") << QStringLiteral("print ") + expression;
    gdb.start(QStringLiteral("gdb"), args);
    if (!gdb.waitForStarted(5000))
        return text + "gdb did not start: " + gdb.errorString().toUtf8() + "\n";
    if (!gdb.waitForFinished(60000)) {
        gdb.kill();
        gdb.waitForFinished(5000);
        text += "(gdb did not finish within 60 s; what it wrote so far follows)\n";
    }
    QFile out(file);
    if (out.open(QIODevice::ReadOnly))
        text += out.readAll();
    return text + "==== end of backtrace of " + label.toUtf8() + "\n";
}
