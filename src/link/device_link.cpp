/*
 * Keeps one serial or TCP line to the devices and times what goes out on it. The COM number is
 * resolved to a system port name, the port object is made when the port is first opened, and
 * write() adds the wire time of its bytes to outputDoneAtMs_. WaitOutputDrained and outputLeftMs
 * weigh that moment against the clock and the bytes the port still holds, which gives output time
 * to leave before ClosePort closes. An operation starts with OpenPortIfClosed, writes, and ends
 * with ClosePort, or with CloseUnusedPort when it wrote nothing.
 */
#include "link/device_link.h"

#include "link/traffic_log.h"
#include "platform/clock.h"
#include "platform/qt_serial_port.h"
#include "platform/tcp_serial_port.h"

#include <QHash>

namespace devlink {

std::unique_ptr<platform::SerialPort> SystemPortFactory::create(const QString &systemName)
{
    // The prefix is matched in either letter case, and the whole name, prefix included, goes to
    // the TCP port.
    if (systemName.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        return std::make_unique<platform::TcpSerialPort>(systemName, clock_);
    return std::make_unique<platform::QtSerialPort>(systemName, clock_);
}

QString SerialErrorText(int fault, const QString &portItem, const QString &systemName)
{
    static const QHash<int, QString> texts = {
        {1, QStringLiteral("发送字符")},
        {7, QStringLiteral("EOF")},
        {1006, QStringLiteral("端口溢出")},
        {1008, QStringLiteral("接收缓冲区溢出")},
        {8000, QStringLiteral("Operation not valid while the port is opened")},
        {8001, QStringLiteral("Timeout value must be greater than zero")},
        {8002, QStringLiteral("该串口不存在！")},
        {8003, QStringLiteral("Property available only at run time")},
        {8004, QStringLiteral("Property is read only at runtime")},
        {8006, QStringLiteral("The device identifier is invalid or unsupported")},
        {8007, QStringLiteral("The Device 's baud rate is unsupported")},
        {8008, QStringLiteral("The specified byte size is invalid")},
        {8009, QStringLiteral("The default parameters are in error")},
        {8010, QStringLiteral("The hardware is not available (locked by another device)")},
        {8011, QStringLiteral("The function cannot allocate the queues")},
        {8012, QStringLiteral("串口还没打开，先选好波特率！")},
        {8013, QStringLiteral("The device is already open")},
        {8014, QStringLiteral("Could not enable comm notification")},
        {8015, QStringLiteral("Could not set comm state")},
        {8016, QStringLiteral("Could not set comm event mask")},
        {8018, QStringLiteral("串口尚未打开!")},
        {8019, QStringLiteral("Device busy")},
        {8020, QStringLiteral("Error reading comm device")},
    };
    // Names both when they differ, as in COM3（/dev/ttyUSB0）, and the list item alone when the
    // system name is empty or the same.
    const QString where = systemName.isEmpty() || systemName == portItem
                              ? portItem
                              : QStringLiteral("%1（%2）").arg(portItem, systemName);
    switch (fault) {
    case platform::FaultNone:
        return QString();
    case platform::FaultPortInUse:
        return QStringLiteral("串口") + portItem + QStringLiteral("已被其它程序占用");
    case platform::FaultPermissionDenied:
        return QStringLiteral("没有权限打开串口%1。请把当前用户加入 dialout 组"
                              "（sudo usermod -aG dialout $USER），重新登录后再试。")
            .arg(where);
    case platform::FaultDisconnected:
        return QStringLiteral("串口%1已断开连接，本次操作已中止。请检查串口线或转换器后重试。")
            .arg(where);
    case platform::FaultConnectionRefused:
        return QStringLiteral("无法连接到%1，请检查网络串口服务器的地址、端口和电源。").arg(where);
    case platform::FaultWriteFailed:
        return QStringLiteral("向串口%1写入数据失败，本次操作已中止。").arg(where);
    default:
        break;
    }
    // A fault without a text is shown as its bare number.
    return texts.value(fault, QString::number(fault));
}

qint64 WireTimeMs(qint64 bytes, int baud)
{
    if (bytes <= 0)
        return 0;
    // A baud rate of zero or below counts as 1200, which also keeps the division valid. Adding
    // rate - 1 rounds up: 4096 bytes at 9600 baud give 40960000 / 9600 = 4266.67, returned as
    // 4267.
    const qint64 rate = baud > 0 ? baud : 1200;
    return (bytes * 10 * 1000 + rate - 1) / rate;
}

DeviceLink::DeviceLink(PortFactory &factory, platform::Clock &clock, Resolver resolve)
    : factory_(factory), clock_(clock), resolve_(std::move(resolve))
{
    // The log gets callbacks rather than copies, so what it asks for reflects the port and baud
    // rate at that moment.
    traffic_ = std::make_unique<TrafficLog>(
        [this] { return TrafficPlace{portItemText(), systemPortName(), baud_}; },
        [this](int fault) { return faultText(fault); });
}

QString DeviceLink::systemPortName() const
{
    if (!portResolved_) {
        portSystemName_ = resolve_ ? resolve_(portNumber_) : QString();
        // An empty name is kept as well: the resolver is not asked again until setPortNumber is
        // called.
        portResolved_ = true;
    }
    return portSystemName_;
}

DeviceLink::~DeviceLink()
{
    if (port_ && port_->isOpen())
        port_->close();
}

void DeviceLink::setPortNumber(int number)
{
    const QString name = resolve_ ? resolve_(number) : QString();
    // The name is compared as well as the number, so choosing the same COM number again picks up
    // an adapter that now has another system name. When both are unchanged, an open port stays
    // open.
    if (portResolved_ && number == portNumber_ && name == portSystemName_ && (port_ || name.isEmpty()))
        return;
    // This closes at once without waiting for output, so an operation that wrote must have ended
    // with ClosePort before the port is changed.
    if (port_ && port_->isOpen())
        port_->close();
    port_.reset();
    portNumber_ = number;
    portSystemName_ = name;
    portResolved_ = true;
}

QString DeviceLink::portItemText() const
{
    return QStringLiteral("COM%1").arg(portNumber_);
}

void DeviceLink::setBaudRate(int baud)
{
    // outputDoneAtMs_ is left alone: bytes already written keep the finish time worked out at the
    // old rate.
    baud_ = baud;
    if (port_)
        port_->setBaudRate(baud);
}

bool DeviceLink::isOpen() const
{
    return port_ && port_->isOpen();
}

void DeviceLink::ensurePort()
{
    // Calling systemPortName() also fills portSystemName_, which the next line reads. An empty
    // name leaves port_ null, and openPort then reports FaultInvalidPort.
    if (!port_ && !systemPortName().isEmpty())
        port_ = factory_.create(portSystemName_);
}

int DeviceLink::openPort()
{
    if (isOpen())
        return platform::FaultNone;
    ensurePort();
    if (!port_)
        return platform::FaultInvalidPort;
    port_->setBaudRate(baud_);
    // A newly opened port has no output of its own yet, so wire time from earlier use must not
    // delay it.
    outputDoneAtMs_ = 0;
    return port_->open();
}

int DeviceLink::OpenPortIfClosed(int settleMs)
{
    if (isOpen())
        return platform::FaultNone;
    if (const int fault = openPort())
        return fault;
    if (settleMs > 0)
        clock_.pause(settleMs);
    return platform::FaultNone;
}

namespace {
// For a driver or an adapter that holds bytes a little longer than the wire
// needs.
constexpr qint64 kDrainMarginMs = 500;
// The longest single pause while the wire time runs: a port that fails is
// noticed within it, and the progress moves on.
constexpr qint64 kDrainSliceMs = 100;
// A port's clock may run this much slower than its nominal rate and still
// be read by the devices; the bytes are counted as gone only once even
// such a port has sent them. It also covers the moment an adapter or a
// network server takes before it starts sending.
constexpr qint64 kSlowRatePercent = 2;

qint64 slowWireTimeMs(qint64 bytes, int baud)
{
    return WireTimeMs(bytes, baud) * (100 + kSlowRatePercent) / 100;
}
} // namespace

qint64 DeviceLink::outputLeftMs() const
{
    if (!isOpen())
        return 0;
    const qint64 onWire = outputDoneAtMs_ - clock_.nowMs();
    // The longer estimate wins, and a finish time already past counts as 0.
    return qMax<qint64>(0, qMax(onWire, WireTimeMs(port_->bytesToWrite(), baud_)));
}

int DeviceLink::WaitOutputDrained(const DrainProgress &progress)
{
    if (!isOpen())
        return platform::FaultNone;
    const qint64 start = clock_.nowMs();
    // Fixed before the loop, so a stuck queue cannot push it back. With 1020 ms of wire time left
    // and nothing queued, the bound lies 1520 ms after start.
    const qint64 giveUpAt =
        qMax(outputDoneAtMs_, start + WireTimeMs(port_->bytesToWrite(), baud_)) + kDrainMarginMs;
    for (;;) {
        // Looked at before the exit test, so a port that failed during the last pause is reported
        // rather than counted as drained.
        if (const int fault = port_->pendingFault())
            return fault;
        const qint64 now = clock_.nowMs();
        const qint64 onWire = outputDoneAtMs_ - now;
        const qint64 queued = port_->bytesToWrite();
        // A queue that does not shrink past the bound is the adapter's
        // business; the bytes have had their time.
        if ((onWire <= 0 && queued <= 0) || now >= giveUpAt)
            return platform::FaultNone;
        if (progress)
            progress(qMax(onWire, WireTimeMs(queued, baud_)));
        // Sleeps at most 100 ms at a time while wire time is left, then polls every 2 ms for the
        // port's own queue to empty.
        clock_.pause(onWire > 0 ? int(qMin(onWire, kDrainSliceMs)) : 2);
    }
}

int DeviceLink::ClosePort(const DrainProgress &progress)
{
    // This pause and the one at the end run even when the port is already closed.
    clock_.pause(100);
    int fault = platform::FaultNone;
    if (isOpen()) {
        WaitOutputDrained(progress);
        fault = port_->pendingFault();
        port_->close();
    }
    clock_.pause(5);
    return fault;
}

int DeviceLink::CloseUnusedPort()
{
    int fault = platform::FaultNone;
    if (isOpen()) {
        fault = port_->pendingFault();
        port_->close();
    }
    clock_.pause(5);
    return fault;
}

QString DeviceLink::faultText(int fault) const
{
    return SerialErrorText(fault, portItemText(), systemPortName());
}

int DeviceLink::write(const QByteArray &bytes)
{
    // A write to a closed port is still logged, with its fault, and adds no wire time.
    if (!isOpen()) {
        traffic_->written(bytes, platform::FaultPortNotOpen);
        return platform::FaultPortNotOpen;
    }
    const int fault = port_->write(bytes);
    traffic_->written(bytes, fault);
    if (fault)
        return fault;
    // Counts from the later of now and the previous finish, because new bytes queue behind earlier
    // ones. At 9600 baud 960 bytes take 1000 ms, or 1020 at the slow rate: written at 5000 they
    // finish at 6020, and the same again at 5100 finishes at 7040.
    outputDoneAtMs_ = qMax(outputDoneAtMs_, clock_.nowMs()) + slowWireTimeMs(bytes.size(), baud_);
    return platform::FaultNone;
}

qint64 DeviceLink::bytesToWrite() const
{
    return isOpen() ? port_->bytesToWrite() : 0;
}

qint64 DeviceLink::bytesAvailable() const
{
    return isOpen() ? port_->bytesAvailable() : 0;
}

QByteArray DeviceLink::readAll()
{
    // A closed port reads as empty, just as silent devices do; isOpen() tells the two apart.
    return isOpen() ? port_->readAll() : QByteArray();
}

void DeviceLink::clearInput()
{
    if (isOpen())
        port_->clear();
}

int DeviceLink::pendingFault() const
{
    return isOpen() ? port_->pendingFault() : platform::FaultNone;
}

} // namespace devlink
