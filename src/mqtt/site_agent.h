#pragma once
// captionctl agent: one site's line, commanded over the broker. Listens on
// the site's and the all-sites command topics, runs each command on the line
// in arrival order, one at a time, through captionctl's own runner, answers
// on the result topic under the command's id, and keeps the site's retained
// status (online or offline through the broker's last will).

#include "mqtt/mqtt_client.h"
#include "mqtt/pending_commands.h"
#include "mqtt/ran_commands.h"
#include "mqtt/remote_command.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace mqtt {

struct AgentOptions {
    BrokerOptions broker;
    QString site;
    LineChoice line;
    // The time of the last command in the status, and what a command's
    // expiry is held against.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    MqttClient::Scheduler scheduler;          // empty: timers
    std::function<void(const QString &)> log; // one line per event; empty: none
};

class SiteAgent : public QObject {
    Q_OBJECT
public:
    explicit SiteAgent(const AgentOptions &options, QObject *parent = nullptr);
    ~SiteAgent() override;

    void start();
    // Publishes the offline status and says goodbye.
    void stop();
    // Stops once the command on the line and those already received have
    // run (the broker counts them delivered), then calls stopped. A stop
    // request during a long command must not cut its pauses short.
    void stopWhenIdle(std::function<void()> stopped);

    bool isOnline() const { return online_; }
    QString clientId() const;
    // The status message as it is published.
    QByteArray statusPayload(bool online) const;
    // What the commands waiting to run hold in memory: the payloads among
    // the pending commands, and the ids of those refused on arrival.
    qsizetype heldBytes() const;

signals:
    // Subscribed and the online status published.
    void becameOnline();
    void resultPublished(const QString &id, int status);
    // A command arrived and waits to run (or to be refused) in order.
    void queued();

private:
    void onConnected();
    void onSubscribed(int mid);
    void onArrival(const QString &topic, const QByteArray &payload, bool retained);
    void runNext();
    // keep: the result goes among the ran commands, answering a repeat.
    void answer(const QString &id, const CommandOutcome &outcome, bool keep = true);
    void publishResult(const QString &id, const QByteArray &result);
    void log(const QString &text) const;
    QString settingsFolder() const;
    // The rate the next command goes at.
    int lineRate() const;

    AgentOptions options_;
    std::unique_ptr<MqttClient> client_;
    std::unique_ptr<RanCommands> ran_;
    std::unique_ptr<PendingCommands> pending_;
    // A command waiting: its payload is the first among the pending
    // commands, or it was refused on arrival (too large, or they were full)
    // and only what answers it is kept.
    struct Received {
        bool pending = true;
        PayloadCheck refusal;   // without its request
        bool full = false;      // a command, refused since the pending ones were full
    };
    QList<Received> queue_;
    QSet<int> subscriptions_;
    QJsonObject lastCommand_;
    // The rate of --baud, then the one a command moved the devices to;
    // empty: the stored rate, which such a command keeps up to date.
    std::optional<int> baud_;
    bool busy_ = false;
    bool online_ = false;
    bool stopping_ = false;
    std::function<void()> stopped_;
};

inline const QString kAgentConnectedText = QStringLiteral("已连接消息代理 %1:%2，站点 %3 在线");
inline const QString kAgentLostText = QStringLiteral("与消息代理的连接中断（%1），稍后重连");
inline const QString kAgentCannotConnectText = QStringLiteral("无法连接消息代理 %1:%2（%3），稍后重试");
inline const QString kAgentRanText = QStringLiteral("命令 %1：%2，退出状态 %3");
inline const QString kAgentRepeatedText = QStringLiteral("命令 %1 已执行过，重发上次的结果");
inline const QString kRanFileText = QStringLiteral("无法保存已执行的命令：%1");
inline const QString kPendingFileText = QStringLiteral("无法保存待执行的命令：%1");
inline const QString kPendingDamagedText = QStringLiteral("待执行的命令 %1 第 %2 行已损坏，跳过");
inline const QString kPendingResumedText = QStringLiteral("上次收到而未执行完的命令 %1 条，先执行");
inline const QString kAgentRetainedText = QStringLiteral("%1 上的命令带保留标志，已丢弃，未执行");
inline const QString kPendingFullText = QStringLiteral("站点代理待执行的命令已超过 %1 字节，未执行");

} // namespace mqtt
