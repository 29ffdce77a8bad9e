// An agent's memory while commands wait behind a long one: a scan on a line
// nobody answers, and a burst of 60 payloads of 8 MB meanwhile (a desk
// sending pictures to a busy site, from a process of its own). The peak
// resident set (VmHWM) before and after the burst, against the bytes the
// agent's queue may hold.

#include "plain_broker.h"
#include "ratio_line.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/pending_commands.h"
#include "mqtt/site_agent.h"
#include "platform/process_memory.h"
#include "platform/windowless_drawing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using bench::WaitUntil;

// Commands that wait behind the scan. With the scan itself the agent handles 61, which is why the
// counts below are compared with kBurst + 1.
constexpr int kBurst = 60;
constexpr qsizetype kPayloadBytes = 8 * 1000 * 1000;

// The desk: publishes the burst and ends once the broker has it all.
int Desk(const mqtt::BrokerOptions &broker)
{
    mqtt::MqttClient desk(broker, QStringLiteral("bench-desk"), false);
    int acknowledged = 0;
    QObject::connect(&desk, &mqtt::MqttClient::published, [&](int, int) { ++acknowledged; });
    // Publishing waits for the connection, so both handlers are attached before start().
    QObject::connect(&desk, &mqtt::MqttClient::connected, [&] {
        for (int i = 0; i < kBurst; ++i) {
            // Each payload has its own id, p0 to p59.
            QByteArray payload = R"({"id":"p)" + QByteArray::number(i) + R"(","args":["captions","off"],"note":""})";
            // The filler goes in before the last two characters, the closing quote and brace, so
            // it lands inside the empty note and the JSON stays valid. For p0 the text is 47
            // bytes, so 7,999,953 x's bring it to exactly 8,000,000.
            payload.insert(payload.size() - 2, QByteArray(kPayloadBytes - payload.size(), 'x'));
            desk.publish(QStringLiteral("captionpub/v1/sites/q/cmd"), payload, false);
        }
    });
    desk.start();
    const bool sent = WaitUntil([&] { return acknowledged == kBurst; }, 120000);
    desk.stop();
    return sent ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    platform::UseWindowlessDrawing();
    QGuiApplication app(argc, argv);
    // The program starts itself again as the desk. This branch comes before the broker is set up,
    // so the child uses the parent's, and the memory of its 480 MB of payloads stays out of the
    // peak measured in the parent.
    if (argc == 3 && QByteArray(argv[1]) == "--desk")
        return Desk(*mqtt::ParseBrokerUrl(QString::fromLatin1(argv[2])));
    QTemporaryDir dir;
    bench::PlainBroker plainBroker;
    if (!plainBroker.ok()) {
        std::fprintf(stderr, "no broker on port %d\n", plainBroker.port());
        return 1;
    }
    const int port = plainBroker.port();
    const mqtt::BrokerOptions broker = *mqtt::ParseBrokerUrl(QStringLiteral("mqtt://127.0.0.1:%1").arg(port));

    QProcess desk;
    desk.setStandardErrorFile(QProcess::nullDevice());
    mqtt::MqttClient starter(broker, QStringLiteral("bench-starter"), false);
    starter.start();

    // The burst goes out once the scan is on the line, while the agent is busy.
    QTcpServer line;
    // Takes a free port, which options.line.port reads back below, so listening has to come first.
    line.listen(QHostAddress::LocalHost);
    QTcpSocket *scanned = nullptr;
    QObject::connect(&line, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = line.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                // The probe is read and dropped without a reply, which leaves the scan waiting.
                socket->readAll();
                // Only the first bytes start the desk; later probes and connections are just
                // drained.
                if (scanned)
                    return;
                scanned = socket;
                desk.start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--desk"), QStringLiteral("mqtt://127.0.0.1:%1").arg(port)});
            });
        }
    });
    mqtt::AgentOptions options;
    options.broker = broker;
    options.site = QStringLiteral("q");
    options.line.home = dir.path();
    options.line.port = QStringLiteral("tcp://127.0.0.1:%1").arg(line.serverPort());
    options.line.baud = 115200;
    mqtt::SiteAgent agent(options);
    int results = 0;
    // Every result counts, whatever its arguments say.
    QObject::connect(&agent, &mqtt::SiteAgent::resultPublished, [&](const QString &, int) { ++results; });
    int arrivals = 0;
    qsizetype mostHeld = 0;
    qint64 peakAfterKb = 0;
    QObject::connect(&agent, &mqtt::SiteAgent::queued, [&] {
        mostHeld = qMax(mostHeld, agent.heldBytes());
        // The scan is the first arrival, so the 61st is the last payload. The desk starts only
        // after scanned is set, so the pointer is valid here.
        if (++arrivals == kBurst + 1) {
            // Read before the abort lets the agent move on, so that running the waiting commands
            // does not add to the figure.
            peakAfterKb = platform::ProcessMemoryKb("VmHWM");
            scanned->abort();
        }
    });
    agent.start();
    if (!WaitUntil([&] { return agent.isOnline() && starter.isConnected(); }, 10000)) {
        std::fprintf(stderr, "the agent did not come online\n");
        return 1;
    }
    // VmHWM is a high-water mark, so this baseline, taken with the agent online, keeps start-up
    // out of the growth.
    const qint64 peakBeforeKb = platform::ProcessMemoryKb("VmHWM");
    starter.publish(QStringLiteral("captionpub/v1/sites/q/cmd"), R"({"id":"scan","args":["scan","1-254"]})", false);
    if (!WaitUntil([&] { return results == kBurst + 1; }, 300000)) {
        std::fprintf(stderr, "%d of %d results\n", results, kBurst + 1);
        return 1;
    }
    agent.stop();
    starter.stop();
    desk.waitForFinished();

    const double burstMb = double(kBurst) * kPayloadBytes / 1e6;
    std::printf("agent behind a scan, %d payloads of %.0f MB arriving: peak resident %lld KiB before, %lld KiB "
                "with them waiting\n",
                kBurst, kPayloadBytes / 1e6, static_cast<long long>(peakBeforeKb),
                static_cast<long long>(peakAfterKb));
    // The bound is printed for comparison only; exceeding it does not change the exit code.
    std::printf("most bytes its queue held: %lld (bound %lld)\n", static_cast<long long>(mostHeld),
                static_cast<long long>(mqtt::PendingCommands::kMaxBytes));
    bench::PrintRatio("mqtt_agent_queue_peak_mb", (peakAfterKb - peakBeforeKb) / 1024.0,
                      "growth of the agent's peak resident set (MiB) while 60 payloads of 8 MB wait");
    // KiB are turned into bytes and the burst's 480 MB back into bytes: growth of 93,750 KiB is
    // 96,000,000 bytes, a ratio of 0.200.
    bench::PrintRatio("mqtt_agent_queue_growth_of_burst", (peakAfterKb - peakBeforeKb) * 1024.0 / (burstMb * 1e6),
                      "that growth / the bytes of the burst");
    return 0;
}
