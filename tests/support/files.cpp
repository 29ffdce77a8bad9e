/*
 * Reads and writes whole files by folder and name, byte for byte.
 */
#include "support/files.h"

#include <QDir>
#include <QFile>

namespace testing {

QByteArray fileBytes(const QString &folder, const QString &name)
{
    QFile f(QDir(folder).filePath(name));
    // The marker keeps an absent file apart from an empty one, which gives no bytes.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

void writeBytes(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(name));
    // A short write counts as a failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

} // namespace testing
