#include "link/port_names.h"

#include <QtTest>

class PortNamesTest : public QObject {
    Q_OBJECT
private slots:
    void lists();
    void ordering();
    void mapping_data();
    void mapping();
};

void PortNamesTest::lists()
{
    const QStringList ports = devlink::PortListItems();
    QCOMPARE(ports.size(), 13);
    QCOMPARE(ports.first(), QStringLiteral("关闭"));
    QCOMPARE(ports.last(), QStringLiteral("COM12"));
    QCOMPARE(devlink::BaudListItems().size(), 8);
    QCOMPARE(devlink::BaudRateForIndex(0), 1200);
    QCOMPARE(devlink::BaudRateForIndex(7), 115200);
    QCOMPARE(devlink::BaudRateForIndex(8), 115200);
}

void PortNamesTest::ordering()
{
    const QStringList in{"/dev/ttyS10", "/dev/ttyS2", "/dev/ttyACM0", "/dev/ttyUSB10",
                         "/dev/ttyUSB2", "/dev/ttyAMA0", "/dev/ttyS0"};
    QCOMPARE(devlink::OrderSystemPorts(in),
             (QStringList{"/dev/ttyACM0", "/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyS2",
                          "/dev/ttyS10", "/dev/ttyAMA0"}));
}

void PortNamesTest::mapping_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("com");
    QTest::addColumn<QString>("port");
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

QTEST_GUILESS_MAIN(PortNamesTest)
#include "test_port_names.moc"
