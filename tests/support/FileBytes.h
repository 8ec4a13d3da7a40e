#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A file's bytes, or "<none>" when it cannot be read (a marker no test file holds).
inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Replaces a file's bytes; false when it cannot be written whole.
inline bool writeBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}
