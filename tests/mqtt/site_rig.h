#pragma once
// Sites for the broker tests: `captionctl agent` processes, each on its own
// captionsim, a watching client as the desk sees the broker, and
// `captionctl publish` runs.

#include "broker_rig.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/site_agent.h"
#include "support/sim_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QtTest>
#include <map>
#include <memory>

namespace testing {

inline QString CtlProgram()
{
    return QDir(qEnvironmentVariable("CAPTIONPUB_BUILD_DIR")).filePath(QStringLiteral("captionctl"));
}

struct CtlRun {
    int status = -1;
    QString out;
    QString err;
};

// captionctl with the password in the environment, as a desk script runs it.
inline CtlRun Ctl(const QStringList &args, const QString &password)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CAPTIONCTL_MQTT_PASSWORD"), password);
    process.setProcessEnvironment(env);
    process.start(CtlProgram(), args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// --cafile for a broker that talks TLS (the README's); none for a plain one.
inline QStringList CaOption(const BrokerRig &broker)
{
    return broker.url().startsWith(QLatin1String("mqtts:")) ? QStringList{"--cafile", broker.caFile()} : QStringList();
}

// How the account logs in to the broker: its listener, the CA, its password.
inline mqtt::BrokerOptions Login(const BrokerRig &broker, const QString &user)
{
    mqtt::BrokerOptions options = *mqtt::ParseBrokerUrl(broker.url(user));
    if (options.tls)
        options.caFile = broker.caFile();
    options.user = user;
    options.password = BrokerRig::password(user);
    return options;
}

class AgentProcess {
public:
    AgentProcess(const BrokerRig &broker, const QString &site, const QString &port, const QString &home,
                 const QStringList &extra = {})
    {
        args_ = QStringList{"agent", "--broker", broker.url(site)} + CaOption(broker)
            + QStringList{"--site", site, "--user", site, "--password-file", broker.passwordFile(site), "--port", port,
                          "--baud", "115200", "--home", home}
            + extra;
    }
    ~AgentProcess() { stop(); }
    void setArguments(const QStringList &args) { args_ = args; }
    void start()
    {
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(CtlProgram(), args_);
        process_.waitForStarted(10000);
    }
    // As a service manager stops it.
    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
        log_ += QString::fromUtf8(process_.readAllStandardError());
    }
    void kill()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool running() const { return process_.state() == QProcess::Running; }
    // What it said on standard error so far.
    QString log()
    {
        log_ += QString::fromUtf8(process_.readAllStandardError());
        return log_;
    }

private:
    QStringList args_;
    QProcess process_;
    QString log_;
};

// The broker as the desk sees it: every status and result.
class Watcher {
public:
    Watcher(const BrokerRig &broker, const QString &user = QStringLiteral("desk"))
    {
        const mqtt::BrokerOptions options = Login(broker, user);
        static int count = 0;
        client_ = std::make_unique<mqtt::MqttClient>(options, QStringLiteral("test-watch-%1-%2").arg(user).arg(++count), false);
        // Back quickly after a broker restart.
        client_->setScheduler([this](int, std::function<void()> then) {
            QTimer::singleShot(50, client_.get(), std::move(then));
        });
        QObject::connect(client_.get(), &mqtt::MqttClient::connected, client_.get(), [this] {
            client_->subscribe(QStringLiteral("captionpub/v1/sites/+/status"));
            client_->subscribe(QStringLiteral("captionpub/v1/sites/+/result/#"));
        });
        QObject::connect(client_.get(), &mqtt::MqttClient::subscribed, client_.get(),
                         [this](int, const QList<int> &) { ++subscribed_; });
        QObject::connect(client_.get(), &mqtt::MqttClient::messageReceived, client_.get(),
                         [this](const QString &topic, const QByteArray &payload) {
                             messages_.append({topic, payload});
                             if (topic.endsWith(QLatin1String("/status")))
                                 status_.insert(topic.section(QLatin1Char('/'), 3, 3),
                                                QJsonDocument::fromJson(payload).object());
                         });
        QObject::connect(client_.get(), &mqtt::MqttClient::published, client_.get(),
                         [this](int mid, int reason) { reasons_.insert(mid, reason); });
        client_->start();
    }
    bool ready() const { return subscribed_ >= 2; }
    QString state(const QString &site) const { return status_.value(site).value(QStringLiteral("state")).toString(); }
    QJsonObject status(const QString &site) const { return status_.value(site); }
    // The payloads that came on a topic, in order.
    QList<QByteArray> on(const QString &topic) const
    {
        QList<QByteArray> found;
        for (const auto &message : messages_) {
            if (message.first == topic)
                found.append(message.second);
        }
        return found;
    }
    int publish(const QString &topic, const QByteArray &payload) { return client_->publish(topic, payload, false); }
    // The broker's answer to a publish, -1 while none came.
    int reason(int mid) const { return reasons_.value(mid, -1); }
    mqtt::MqttClient &client() { return *client_; }

private:
    std::unique_ptr<mqtt::MqttClient> client_;
    int subscribed_ = 0;
    QList<QPair<QString, QByteArray>> messages_;
    QMap<QString, QJsonObject> status_;
    QMap<int, int> reasons_;
};

// Two round trips through the broker (a publish the desk may not make, so
// refused and kept nowhere): whatever it did with a connection that closed
// before, a last will included, has reached the watcher by the second
// answer.
inline bool Settled(Watcher &watcher)
{
    for (int i = 0; i < 2; ++i) {
        const int mid = watcher.publish(QStringLiteral("captionpub/v1/sites/a/status"), "{}");
        if (mid <= 0 || !QTest::qWaitFor([&watcher, mid] { return watcher.reason(mid) >= 0; }, 10000)
            || watcher.reason(mid) != 135)
            return false;
    }
    return true;
}

inline QJsonObject Json(const QByteArray &payload)
{
    return QJsonDocument::fromJson(payload).object();
}

// The helpers the broker tests share.
inline const QString kDesk = QStringLiteral("desk");

inline QStringList PublishArgs(const BrokerRig &broker, const QStringList &rest)
{
    return QStringList{"publish", "--broker", broker.url()} + CaOption(broker) + QStringList{"--user", "desk"} + rest;
}

// The frames a local dry run writes for the words, as hex without spaces.
inline QStringList DryRunFrames(const QStringList &words)
{
    QTemporaryDir home;
    const CtlRun run = Ctl(QStringList{"--home", home.path(), "--dry-run"} + words, QString());
    QStringList frames;
    for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        frames.append(line.section(QStringLiteral("  # "), 0, 0).remove(QLatin1Char(' ')));
    return frames;
}

// What the device heard is the dry run's bytes, every one of them.
inline bool SameFrames(const QList<QJsonObject> &heard, const QStringList &expected)
{
    if (heard.size() != expected.size()) {
        qWarning("%d frames heard, %d expected", int(heard.size()), int(expected.size()));
        return false;
    }
    for (int i = 0; i < heard.size(); ++i) {
        const QString bytes = heard[i].value("bytes").toString();
        if (bytes == expected[i])
            continue;
        qsizetype at = 0;
        while (at < bytes.size() && at < expected[i].size() && bytes[at] == expected[i][at])
            ++at;
        at -= at % 2;
        qWarning("frame %d (%d bytes, %d expected) differs at byte %d: heard %s, expected %s", i,
                 int(bytes.size() / 2), int(expected[i].size() / 2), int(at / 2), qPrintable(bytes.mid(at, 16)),
                 qPrintable(expected[i].mid(at, 16)));
        return false;
    }
    return true;
}

inline QJsonObject Result(const QString &id, const QString &site, const QString &command, int status,
                   const QStringList &messages, const QStringList &lines)
{
    return QJsonObject{{"id", id.isEmpty() ? QJsonValue() : QJsonValue(id)}, {"site", site}, {"command", command},
                       {"status", status}, {"ok", status == 0}, {"messages", QJsonArray::fromStringList(messages)},
                       {"lines", QJsonArray::fromStringList(lines)}};
}

inline QList<QJsonObject> JsonLines(const QString &out)
{
    QList<QJsonObject> objects;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        objects.append(QJsonDocument::fromJson(line.toUtf8()).object());
    return objects;
}

// The set-up most broker tests start from: a broker, for each site a
// captionsim with one device at address 1, a folder and an agent, and the
// desk watching. up() starts them and is true once every agent is online.
class Sites {
public:
    // Anonymous: a plain broker that bounds no payload, for what the agent
    // must refuse itself.
    explicit Sites(const QStringList &names = {QStringLiteral("a")}, BrokerRig::Access access = BrokerRig::Accounts)
        : broker(access), names_(names)
    {
    }
    Sites(const Sites &) = delete;
    Sites &operator=(const Sites &) = delete;

    bool up()
    {
        if (!broker.ok()) {
            qWarning("the broker did not start");
            return false;
        }
        for (const QString &name : names_) {
            auto sim = std::make_unique<SimProcess>(QStringList{"-a", "1"});
            if (!sim->ok()) {
                qWarning("captionsim for site %s did not start", qPrintable(name));
                return false;
            }
            sims_[name] = std::move(sim);
            homes_[name] = std::make_unique<QTemporaryDir>();
        }
        watcher_ = std::make_unique<Watcher>(broker);
        for (const QString &name : names_) {
            agents_[name] = std::make_unique<AgentProcess>(broker, name, sim(name).pty(), home(name));
        }
        for (const QString &name : names_)
            agent(name).start();
        const auto allOnline = [this] {
            for (const QString &name : names_) {
                if (watcher_->state(name) != QLatin1String("online"))
                    return false;
            }
            return true;
        };
        if (QTest::qWaitFor(allOnline, 20000))
            return true;
        for (const QString &name : names_)
            qWarning("site %s is \"%s\", not online", qPrintable(name), qPrintable(watcher_->state(name)));
        return false;
    }

    Watcher &watcher() { return *watcher_; }
    SimProcess &sim(const QString &name = QStringLiteral("a")) { return *sims_.at(name); }
    AgentProcess &agent(const QString &name = QStringLiteral("a")) { return *agents_.at(name); }
    QString home(const QString &name = QStringLiteral("a")) const { return homes_.at(name)->path(); }

    BrokerRig broker;

private:
    QStringList names_;
    // Declared in the order they start, so the agents stop first.
    std::map<QString, std::unique_ptr<SimProcess>> sims_;
    std::map<QString, std::unique_ptr<QTemporaryDir>> homes_;
    std::unique_ptr<Watcher> watcher_;
    std::map<QString, std::unique_ptr<AgentProcess>> agents_;
};

// An agent in the test's own process for site "a", on a dry-run line: what it
// would write comes back as its result's lines.
inline mqtt::AgentOptions DryRunAgentOptions(const BrokerRig &broker, const QString &home)
{
    mqtt::AgentOptions options;
    options.broker = Login(broker, "a");
    options.site = "a";
    options.line.home = home;
    options.line.dryRun = true;
    return options;
}

} // namespace testing
