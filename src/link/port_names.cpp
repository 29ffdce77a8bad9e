/*
 * Turns a COMn entry of the port list into a name the system can open, and a baud list index into
 * a rate. ResolveSystemPort asks three sources in turn: the operator's mapping file, the
 * platform's native name, then the sorted list of ports present. The first that has an answer
 * wins, and an empty text means that none had one.
 */
#include "link/port_names.h"

#include "platform/com_ports.h"
#include "platform/text_files.h"

#include <QRegularExpression>
#include <QSerialPortInfo>

#include <algorithm>

namespace devlink {

QStringList PortListItems()
{
    QStringList items{kPortClosedItem};
    for (int i = 1; i <= 12; ++i)
        items << QStringLiteral("COM%1").arg(i);
    return items;
}

QStringList BaudListItems()
{
    return {QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
            QStringLiteral("9600"),  QStringLiteral("19200"), QStringLiteral("38400"),
            QStringLiteral("57600"), QStringLiteral("115200")};
}

int BaudRateForIndex(int index)
{
    const QStringList items = BaudListItems();
    if (index < 0 || index >= items.size())
        return 115200;
    // The rate is read from the list's own text, so the two cannot drift apart: index 3 gives
    // 9600.
    return items[index].toInt();
}

QStringList OrderSystemPorts(QStringList names)
{
    auto rank = [](const QString &n) {
        // Only the last part of the path is ranked, so /dev/ttyUSB0 is judged as ttyUSB0.
        const QString base = n.section(QLatin1Char('/'), -1);
        if (base.startsWith(QLatin1String("ttyUSB")) || base.startsWith(QLatin1String("ttyACM")))
            return 0;
        if (base.startsWith(QLatin1String("ttyS")))
            return 1;
        return 2;
    };
    // ttyUSB2 before ttyUSB10: the trailing number compares as a number.
    static const QRegularExpression trailingNumber(QStringLiteral("^(.*?)(\\d+)$"));
    // Splits /dev/ttyUSB10 into the stem /dev/ttyUSB and the number 10. A name without digits at
    // its end gets -1 and so sorts before numbered names of the same stem.
    auto key = [](const QString &n) {
        const auto m = trailingNumber.match(n);
        return m.hasMatch() ? std::make_pair(m.captured(1), m.captured(2).toLongLong())
                            : std::make_pair(n, -1LL);
    };
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra < rb;
        return key(a) < key(b);
    });
    return names;
}

QString MappedPort(const QStringList &portsFileLines, int comNumber)
{
    const QString wanted = QStringLiteral("COM%1").arg(comNumber);
    for (const QString &raw : portsFileLines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        // The first matching line decides, even with nothing after the sign; ResolveSystemPort
        // then goes on as if there were no mapping. Spaces around the sign do not matter.
        if (line.left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

QString ResolveSystemPort(int comNumber, const QString &settingsFolder)
{
    if (comNumber < 1)
        return QString();
    if (const auto lines = platform::readTextLines(settingsFolder, QStringLiteral("PORTS.TXT"))) {
        const QString mapped = MappedPort(*lines, comNumber);
        if (!mapped.isEmpty())
            return mapped;
    }
    if (const auto native = platform::NativeComPort(comNumber))
        return *native;
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.systemLocation();
    names = OrderSystemPorts(names);
    // COM numbers count from 1: with two ports present, COM2 takes names[1] and COM3 gets the
    // empty text.
    if (comNumber <= names.size())
        return names[comNumber - 1];
    return QString();
}

} // namespace devlink
