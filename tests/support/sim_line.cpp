/*
 * Sets up the devices and the link, then reports what reached the line and what the settings
 * folder holds.
 */
#include "support/sim_line.h"

#include <QDir>
#include <QFile>

namespace testing {

// The temporary folder is declared before settings, so it exists when this path is built.
SimLine::SimLine(const QList<sim::DeviceConfig> &devices)
    : settings(QDir(dir.path()).filePath(QStringLiteral("savefiles")))
{
    for (const sim::DeviceConfig &d : devices)
        bus.add(d);
    link.setPortNumber(1);
}

QStringList SimLine::writes() const
{
    QStringList out;
    const sim::LineRecord &r = ports.record();
    // Writes and speeds are parallel lists; 5A 5B sent at 115200 becomes "115200 5A 5B".
    for (int i = 0; i < r.writes.size(); ++i)
        out << QStringLiteral("%1 %2").arg(r.writeBauds.at(i)).arg(QString::fromLatin1(r.writes.at(i).toHex(' ').toUpper()));
    return out;
}

QString SimLine::file(const QString &name) const
{
    QFile f(QDir(settings.folder()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
}

} // namespace testing
