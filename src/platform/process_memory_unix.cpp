#include "platform/process_memory.h"

#include <QByteArray>
#include <QFile>

namespace platform {

qint64 ProcessMemoryKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    // /proc files claim to be empty: read until the end instead of asking.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).simplified().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace platform
