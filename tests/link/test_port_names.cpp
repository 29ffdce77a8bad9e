/*
 * Checks how the operator's port and baud choices become something that can be opened. The list
 * functions supply the entries, OrderSystemPorts sorts the device names found on the system, and
 * MappedPort looks a COM number up in the lines of a mapping file. ResolveSystemPort brings number
 * and mapping together, and is tested on Windows only, against a PORTS.TXT in a temporary folder.
 */
#include "link/port_names.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class PortNamesTest : public QObject {
    Q_OBJECT
private slots:
    void lists();
    void ordering();
    void mapping_data();
    void mapping();
    void windowsComEntriesOpenDevicePaths();
};

void PortNamesTest::lists()
{
    const QStringList ports = devlink::PortListItems();
    // The entry for a closed port comes first, then COM1 to COM12: 1 + 12 = 13.
    QCOMPARE(ports.size(), 13);
    QCOMPARE(ports.first(), QStringLiteral("关闭"));
    QCOMPARE(ports.last(), QStringLiteral("COM12"));
    QCOMPARE(devlink::BaudListItems().size(), 8);
    QCOMPARE(devlink::BaudRateForIndex(0), 1200);
    QCOMPARE(devlink::BaudRateForIndex(7), 115200);
    // Index 8 is one past the last of the eight rates and falls back to 115200.
    QCOMPARE(devlink::BaudRateForIndex(8), 115200);
}

void PortNamesTest::ordering()
{
    const QStringList in{"/dev/ttyS10", "/dev/ttyS2", "/dev/ttyACM0", "/dev/ttyUSB10",
                         "/dev/ttyUSB2", "/dev/ttyAMA0", "/dev/ttyS0"};
    // Numbers are compared as numbers, so ttyUSB2 precedes ttyUSB10; ttyS follows the USB kinds
    // although it sorts before ttyUSB as text.
    QCOMPARE(devlink::OrderSystemPorts(in),
             (QStringList{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyS2",
                          "/dev/ttyS10", "/dev/ttyAMA0"}));
}

void PortNamesTest::mapping_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("com");
    QTest::addColumn<QString>("port");
    // Lines without a COM entry are skipped, not treated as errors.
    const QStringList file{"# mapped ports", "COM1=/dev/pts/7", "  com3 = tcp://127.0.0.1:4001 ",
                           "COM12=/dev/ttyUSB3", "garbage", "=x"};
    QTest::newRow("COM1") << file << 1 << "/dev/pts/7";
    QTest::newRow("case and blanks") << file << 3 << "tcp://127.0.0.1:4001";
    QTest::newRow("COM1 is not COM12") << file << 12 << "/dev/ttyUSB3";
    QTest::newRow("unmapped") << file << 2 << QString();
}

void PortNamesTest::mapping()
{
    QFETCH(QStringList, lines);
    QFETCH(int, com);
    QFETCH(QString, port);
    QCOMPARE(devlink::MappedPort(lines, com), port);
}

// COM10 and above open only as "\\.\COMn"; the mapping still wins.
void PortNamesTest::windowsComEntriesOpenDevicePaths()
{
#ifndef Q_OS_WIN
    QSKIP("Windows only: elsewhere COMn is the n-th port of the ordered system list (see ordering)");
#else
    QTemporaryDir dir;
    QCOMPARE(devlink::ResolveSystemPort(1, dir.path()), QStringLiteral("\\\\.\\COM1"));
    QCOMPARE(devlink::ResolveSystemPort(10, dir.path()), QStringLiteral("\\\\.\\COM10"));
    QCOMPARE(devlink::ResolveSystemPort(12, dir.path()), QStringLiteral("\\\\.\\COM12"));
    // COM numbers start at 1; 0 gives an empty name.
    QCOMPARE(devlink::ResolveSystemPort(0, dir.path()), QString());
    QFile ports(QDir(dir.path()).filePath(QStringLiteral("PORTS.TXT")));
    QVERIFY(ports.open(QIODevice::WriteOnly));
    ports.write("COM10=tcp://127.0.0.1:4001\r\n");
    ports.close();
    // The same call gave the device path before PORTS.TXT existed, so the file is looked at anew
    // on a later call.
    QCOMPARE(devlink::ResolveSystemPort(10, dir.path()), QStringLiteral("tcp://127.0.0.1:4001"));
    QCOMPARE(devlink::ResolveSystemPort(11, dir.path()), QStringLiteral("\\\\.\\COM11"));
#endif
}

QTEST_GUILESS_MAIN(PortNamesTest)
#include "test_port_names.moc"
