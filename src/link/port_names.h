#pragma once
// Which system port a COMn entry of the port list stands for.

#include <QString>
#include <QStringList>

namespace devlink {

// The 13 items of the port list: "关闭", "COM1" ... "COM12".
QStringList PortListItems();
inline const QString kPortClosedItem = QStringLiteral("关闭");

// The 8 items of the baud list; the index is the devices' baud code.
QStringList BaudListItems();
int BaudRateForIndex(int index);   // 1200 ... 115200; 115200 for a bad index

// Orders system ports as COM numbers are given out: USB adapters
// (ttyUSB*, ttyACM*) first, then ttyS*, then the rest, each naturally sorted.
QStringList OrderSystemPorts(QStringList names);

// The mapping lines of PORTS.TXT ("COM3=/dev/ttyUSB1", "COM1=tcp://127.0.0.1:4001"):
// the port for COMn, or the empty text. Blank lines and lines starting with
// '#' or ';' are ignored; names are matched without regard to case.
QString MappedPort(const QStringList &portsFileLines, int comNumber);

// COMn to a system port: the PORTS.TXT mapping in the settings folder when it
// has one; otherwise "\\.\COMn" on Windows, the n-th port of the ordered system
// list elsewhere (empty when there are fewer ports).
QString ResolveSystemPort(int comNumber, const QString &settingsFolder);

} // namespace devlink
