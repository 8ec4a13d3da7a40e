#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

// The window's settings file in a folder of the test's own; reset() before each test function.
class ScratchSettingsFile {
public:
    // No file there, nor a folder or link a test put in its place.
    void reset() const {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
        QDir().rmdir(path);
    }

    void write(const QByteArray& text) const {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QByteArray read() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;

public:
    const QString path = dir_.filePath(QStringLiteral("zavezudoz.INI"));
};
