// Fan-out through the broker: one `publish --all` of a caption to 200, then
// 1000 site agents (dry-run lines, all hosted in this process, as the agent is a
// class on one event loop) until every result is back, against the broker's
// own round trip of as many plain QoS 1 messages in the same run; the agents'
// memory, in a process of their own and shared.

#include "plain_broker.h"
#include "ratio_line.h"
#include "ctl/console.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/publisher.h"
#include "mqtt/ran_commands.h"
#include "mqtt/site_agent.h"
#include "platform/process_memory.h"
#include "platform/windowless_drawing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using bench::WaitUntil;

// The fleets measured, one after the other on the same broker.
constexpr int kSiteCounts[] = {200, 1000};

// A process's resident memory in KiB from the system's table; 0 where there is none.
qint64 ResidentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The broker's own round trip: n QoS 1 messages out and back on one client.
double RoundTripMs(const mqtt::BrokerOptions &broker, int n)
{
    mqtt::MqttClient client(broker, QStringLiteral("bench-echo"), false);
    client.setReconnect(false);
    int subscribed = 0;
    int received = 0;
    QObject::connect(&client, &mqtt::MqttClient::connected, [&] { client.subscribe(QStringLiteral("bench/echo")); });
    QObject::connect(&client, &mqtt::MqttClient::subscribed, [&](int, const QList<int> &) { ++subscribed; });
    QObject::connect(&client, &mqtt::MqttClient::messageReceived, [&](const QString &, const QByteArray &) { ++received; });
    client.start();
    if (!WaitUntil([&] { return subscribed == 1; }, 10000))
        return -1;
    const QByteArray payload = R"({"id":"0123456789abcdef","args":["send","scroll","欢迎光临"]})";
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < n; ++i)
        client.publish(QStringLiteral("bench/echo"), payload, false);
    if (!WaitUntil([&] { return received == n; }, 30000))
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    client.stop();
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    // As captionctl agent: commands may draw text, with no window.
    platform::UseWindowlessDrawing();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    bench::PlainBroker plainBroker;
    if (!plainBroker.ok()) {
        std::fprintf(stderr, "no broker on port %d\n", plainBroker.port());
        return 1;
    }
    const int port = plainBroker.port();
    mqtt::BrokerOptions broker = *mqtt::ParseBrokerUrl(QStringLiteral("mqtt://127.0.0.1:%1").arg(port));

    // One agent in a process of its own, as a site runs it.
    QProcess single;
    single.setStandardErrorFile(QProcess::nullDevice());
    single.start(QStringLiteral(CAPTIONCTL_PATH),
                 {"agent", "--broker", QStringLiteral("mqtt://127.0.0.1:%1").arg(port), "--site", "solo", "--dry-run",
                  "--port", "/dev/ttyUSB0", "--home", dir.path()});
    single.waitForStarted();

    // The one-agent process is online by the time the first round's agents are.
    bool singleMeasured = false;
    qint64 singleKb = 0;
    for (const int sites : kSiteCounts) {
        const qint64 beforeKb = platform::ProcessMemoryKb("VmRSS");
        std::vector<std::unique_ptr<mqtt::SiteAgent>> agents;
        for (int i = 0; i < sites; ++i) {
            mqtt::AgentOptions options;
            options.broker = broker;
            // A name of its own each round: the last round's agents say offline.
            options.site = QStringLiteral("r%1-s%2").arg(sites).arg(i, 4, 10, QLatin1Char('0'));
            // A folder of its own, as each site PC has: in one shared folder
            // every file look-up (names matched without regard to case) would
            // list the files of all the others.
            options.line.home = QDir(dir.path()).filePath(options.site);
            QDir().mkpath(options.line.home);
            // A port named as a site's agent names it; COMn would cost a scan
            // of the system's serial ports per command.
            options.line.port = QStringLiteral("/dev/ttyUSB0");
            options.line.dryRun = true;
            agents.push_back(std::make_unique<mqtt::SiteAgent>(options));
            agents.back()->start();
        }
        if (!WaitUntil([&] {
                for (const auto &agent : agents) {
                    if (!agent->isOnline())
                        return false;
                }
                return true;
            }, 120000)) {
            std::fprintf(stderr, "not every one of %d agents came online\n", sites);
            return 1;
        }
        const qint64 sharedKb = platform::ProcessMemoryKb("VmRSS") - beforeKb;
        if (!singleMeasured) {
            WaitUntil([] { return false; }, 300);
            singleKb = ResidentKb(single.processId());
            singleMeasured = true;
        }

        const double roundTripMs = RoundTripMs(broker, sites);

        // The solo agent is online too: --all addresses it as well, so it counts.
        QStringList out, err;
        ctl::Console console(&out, &err);
        mqtt::PublishRequest request;
        request.broker = broker;
        request.allSites = true;
        request.args = QStringList{"send", "scroll", "欢迎光临"};
        request.waitMs = 120000;
        QElapsedTimer timer;
        timer.start();
        const int status = mqtt::RunPublish(request, console);
        const double fanOutMs = timer.nsecsElapsed() / 1e6;
        // One line per site, its data lines indented under it.
        const qsizetype answered = std::count_if(out.cbegin(), out.cend(),
                                                 [](const QString &line) { return !line.startsWith(QLatin1Char(' ')); });
        if (status != 0 || answered != sites + 1) {
            std::fprintf(stderr, "publish --all to %d: status %d, %d result lines, %s\n", sites + 1, status,
                         int(out.size()), qPrintable(err.join(QLatin1Char('\n'))));
            return 1;
        }

        // What of it is each agent writing its file of ran ids, whole and
        // atomically, before it answers.
        QTemporaryDir ranDir;
        QElapsedTimer ranTimer;
        ranTimer.start();
        for (int i = 0; i < sites; ++i)
            mqtt::RanCommands(ranDir.path(), QStringLiteral("s%1").arg(i)).remember(QStringLiteral("id"), out.value(0).toUtf8());
        const double ranMs = ranTimer.nsecsElapsed() / 1e6 / sites;

        for (auto &agent : agents)
            agent->stop();
        WaitUntil([] { return false; }, 200);

        std::printf("publish --all to %d dry-run agents (%d in this process, 1 in its own) until every result: %.1f ms\n",
                    sites + 1, sites, fanOutMs);
        std::printf("of which each agent's atomic write of its ran-ids file: %.2f ms (x %d in this one process)\n", ranMs,
                    sites);
        std::printf("broker round trip of %d plain QoS 1 messages: %.1f ms\n", sites, roundTripMs);
        std::printf("agent memory: %.0f KiB each for %d agents in one process\n", double(sharedKb) / sites, sites);
        bench::PrintRatio(QStringLiteral("mqtt_fanout_%1").arg(sites).toUtf8().constData(), fanOutMs / roundTripMs,
                          QStringLiteral("publish --all to %1 dry-run agents until every result / broker round trip of %1 "
                                         "plain messages").arg(sites).toUtf8().constData());
        bench::PrintRatio(QStringLiteral("mqtt_agent_kib_each_%1").arg(sites).toUtf8().constData(),
                          double(sharedKb) / sites,
                          QStringLiteral("resident KiB per agent, %1 agents in one process").arg(sites).toUtf8().constData());
    }
    single.terminate();
    single.waitForFinished();
    std::printf("agent memory: %lld KiB resident for a process with one agent\n", static_cast<long long>(singleKb));
    bench::PrintRatio("mqtt_agent_process_kib", double(singleKb), "resident KiB of a process running one agent");
    return 0;
}
