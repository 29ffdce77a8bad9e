// Opening a port that does not exist or that another program holds: the
// operator reads the same fault number and text on Linux and on Windows.

#include "link/device_link.h"
#include "platform/qt_serial_port.h"

#include <QCoreApplication>
#include <QSerialPortInfo>
#include <QtTest>

class PortOpenFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void missingPort_data();
    void missingPort();
    void faultOfOpenError_data();
    void faultOfOpenError();
};

void PortOpenFaultsTest::missingPort_data()
{
    // The port list's entry and the system port it stands for.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("systemName");
#ifdef Q_OS_WIN
    QTest::newRow("COM7") << "COM7" << R"(\\.\COM7)";
    QTest::newRow("COM250") << "COM250" << R"(\\.\COM250)";
#else
    QTest::newRow("no such device") << "COM7" << "/dev/ttyNONE7";
    QTest::newRow("no such folder") << "COM7" << "/dev/nowhere/ttyS0";
#endif
}

void PortOpenFaultsTest::missingPort()
{
    QFETCH(QString, item);
    QFETCH(QString, systemName);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        if (info.portName().compare(item, Qt::CaseInsensitive) == 0)
            QSKIP("this system has that port");
    }
    platform::QtSerialPort port(systemName, nullptr);
    const int fault = port.open();
    QCOMPARE(fault, int(platform::FaultInvalidPort));
    QVERIFY(!port.isOpen());
    QCOMPARE(devlink::SerialErrorText(fault, item, systemName), QStringLiteral("该串口不存在！"));
}

void PortOpenFaultsTest::faultOfOpenError_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("systemName");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text");
    const QString taken = QStringLiteral("串口COM1已被其它程序占用");
#ifdef Q_OS_WIN
    // Windows refuses a port another program holds with "access denied",
    // which Qt reports as a permission error.
    QTest::newRow("held") << int(QSerialPort::PermissionError) << R"(\\.\COM1)" << 8005 << taken;
    QTest::newRow("missing") << int(QSerialPort::DeviceNotFoundError) << R"(\\.\COM1)" << 8002
                             << "该串口不存在！";
#else
    // A node we may open is held by another program; one we may not is ours
    // to fix.
    QTest::newRow("held") << int(QSerialPort::PermissionError) << "/dev/null" << 8005 << taken;
    QTest::newRow("missing") << int(QSerialPort::DeviceNotFoundError) << "/dev/ttyS0" << 8002
                             << "该串口不存在！";
#endif
    QTest::newRow("vanished") << int(QSerialPort::ResourceError) << "COM1" << 9002
                              << "串口COM1已断开连接，本次操作已中止。请检查串口线或转换器后重试。";
}

void PortOpenFaultsTest::faultOfOpenError()
{
    QFETCH(int, error);
    QFETCH(QString, systemName);
    QFETCH(int, fault);
    QFETCH(QString, text);
    const int got = platform::QtSerialPort::faultForOpenError(QSerialPort::SerialPortError(error), systemName);
    QCOMPARE(got, fault);
    QCOMPARE(devlink::SerialErrorText(got, QStringLiteral("COM1"), QStringLiteral("COM1")), text);
}

QTEST_GUILESS_MAIN(PortOpenFaultsTest)
#include "test_port_open_faults.moc"
