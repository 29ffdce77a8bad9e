#include "mqtt/site_agent.h"

#include "ctl/arguments.h"
#include "link/port_names.h"
#include "mqtt/command_expiry.h"
#include "mqtt/topics.h"
#include "operation/link_choices.h"
#include "platform/number_text.h"
#include "platform/program_paths.h"
#include "platform/text_files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace mqtt {

namespace {

// Agents sharing a process (a test, the benchmark) take turns: a command
// sets the process's program folder while it runs.
bool gCommandRunning = false;
// Agents that found a command running, in the order they asked. A QPointer turns null when its
// agent is destroyed, so a stale entry can be told and skipped.
QList<QPointer<SiteAgent>> gWaiting;

// Gives otherwise when the file is missing or its first line is not a whole number from 0 to max:
// with max 7, a "9" counts as missing. Nothing is written back, so building a status leaves the
// settings as they are.
int StoredIndex(const QString &folder, const QString &file, int max, int otherwise)
{
    if (const auto line = platform::readFirstLine(folder, file)) {
        if (const auto v = platform::WholeInt(*line); v && *v >= 0 && *v <= max)
            return *v;
    }
    return otherwise;
}

QByteArray Compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

SiteAgent::SiteAgent(const AgentOptions &options, QObject *parent)
    : QObject(parent), options_(options), baud_(options.line.baud)
{
    client_ = std::make_unique<MqttClient>(options_.broker, clientId(), true);
    if (options_.scheduler)
        client_->setScheduler(options_.scheduler);
    client_->setWill(StatusTopic(options_.site), statusPayload(false));
    // The broker sends no packet the agent would refuse whole; one a little
    // past the payload limit still comes, and gets its refusal.
    client_->setMaximumPacketSize(kMaxPayloadBytes + 64 * 1024);
    ran_ = std::make_unique<RanCommands>(settingsFolder(), options_.site);
    pending_ = std::make_unique<PendingCommands>(settingsFolder(), options_.site);
    for (const int line : pending_->damagedLines())
        log(kPendingDamagedText.arg(QDir(settingsFolder()).filePath(pending_->fileName())).arg(line));
    // Received before the agent last ended and not answered: first in line.
    for (qsizetype i = 0; i < pending_->payloads().size(); ++i)
        queue_.append(Received());
    connect(client_.get(), &MqttClient::connected, this, &SiteAgent::onConnected);
    connect(client_.get(), &MqttClient::subscribed, this, [this](int mid, const QList<int> &) { onSubscribed(mid); });
    client_->setArrivalHook([this](const QString &topic, const QByteArray &payload, bool retained) {
        onArrival(topic, payload, retained);
    });
    connect(client_.get(), &MqttClient::disconnected, this, [this](const QString &error) {
        log(online_ ? kAgentLostText.arg(error)
                    : kAgentCannotConnectText.arg(options_.broker.host).arg(options_.broker.port).arg(error));
        online_ = false;
    });
}

SiteAgent::~SiteAgent()
{
    gWaiting.removeAll(this);
}

QString SiteAgent::clientId() const
{
    // Depends on the site alone, so it is the same at every start. A broker ends the older of two
    // connections with one client id, so two agents for the same site would push each other off.
    return QStringLiteral("captionpub-agent-") + options_.site;
}

QString SiteAgent::settingsFolder() const
{
    return options_.line.home.isEmpty() ? platform::settingsFolder()
                                        : QDir(options_.line.home).filePath(QStringLiteral("savefiles"));
}

void SiteAgent::log(const QString &text) const
{
    if (options_.log)
        options_.log(text);
}

int SiteAgent::lineRate() const
{
    return baud_.value_or(devlink::BaudRateForIndex(StoredIndex(settingsFolder(), operation::kBaudFile, 7, 7)));
}

QByteArray SiteAgent::statusPayload(bool online) const
{
    const QString folder = settingsFolder();
    QString port = options_.line.port;
    if (port.isEmpty())
        port = QStringLiteral("COM%1").arg(StoredIndex(folder, operation::kPortFile, 12, 1));
    QJsonObject status{{QStringLiteral("site"), options_.site},
                       {QStringLiteral("state"), online ? QStringLiteral("online") : QStringLiteral("offline")},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("baud"), lineRate()}};
    if (options_.line.dryRun)
        status.insert(QStringLiteral("dryRun"), true);
    if (!lastCommand_.isEmpty())
        status.insert(QStringLiteral("lastCommand"), lastCommand_);
    return Compact(status);
}

qsizetype SiteAgent::heldBytes() const
{
    qsizetype held = pending_->heldBytes();
    for (const Received &received : queue_)
        held += received.pending ? 0 : received.refusal.id.size() * qsizetype(sizeof(QChar));
    return held;
}

void SiteAgent::start()
{
    if (!queue_.isEmpty()) {
        log(kPendingResumedText.arg(queue_.size()));
        QTimer::singleShot(0, this, &SiteAgent::runNext);
    }
    client_->start();
}

void SiteAgent::stop()
{
    // The goodbye waits on the event loop: a command arriving meanwhile is
    // in the pending file and runs at the next start, not now.
    if (std::exchange(stopping_, true))
        return;
    if (client_->isConnected())
        client_->publish(StatusTopic(options_.site), statusPayload(false), true);
    client_->stop();
    online_ = false;
}

void SiteAgent::stopWhenIdle(std::function<void()> stopped)
{
    stopped_ = std::move(stopped);
    if (!busy_ && queue_.isEmpty()) {
        stop();
        // A second request during the goodbye has already called it.
        if (stopped_)
            std::exchange(stopped_, nullptr)();
    }
}

void SiteAgent::onConnected()
{
    subscriptions_.clear();
    for (const QString &topic : {SiteCommandTopic(options_.site), kAllSitesCommandTopic}) {
        // A retained command would come again at every subscription.
        const int mid = client_->subscribe(topic, 1, true);
        if (mid >= 0)
            subscriptions_.insert(mid);
    }
}

void SiteAgent::onSubscribed(int mid)
{
    // Goes on only for the last acknowledgement awaited. With 4 and 5 outstanding, 4 leaves {5}
    // and returns, then 5 empties the set and the site is announced.
    if (!subscriptions_.remove(mid) || !subscriptions_.isEmpty())
        return;
    // The will says offline when the connection drops; this says online.
    client_->publish(StatusTopic(options_.site), statusPayload(true), true);
    online_ = true;
    log(kAgentConnectedText.arg(options_.broker.host).arg(options_.broker.port).arg(options_.site));
    emit becameOnline();
}

void SiteAgent::onArrival(const QString &topic, const QByteArray &payload, bool retained)
{
    if (topic != SiteCommandTopic(options_.site) && topic != kAllSitesCommandTopic)
        return;
    // Once pushed out of the ran ids it would run again at a reconnect; the
    // desk never sets the flag.
    if (retained) {
        log(kAgentRetainedText.arg(topic));
        return;
    }
    // On disk before anything else: the broker has it as delivered. One
    // past the limit is refused here, before it is kept or copied.
    Received received;
    switch (payload.size() > kMaxPayloadBytes ? PendingCommands::Added::Full : pending_->append(payload)) {
    case PendingCommands::Added::Written: break;
    case PendingCommands::Added::NotWritten:
        log(kPendingFileText.arg(QDir(settingsFolder()).filePath(pending_->fileName())));
        break;
    case PendingCommands::Added::Full:
        received.pending = false;
        received.refusal = CheckCommandPayload(payload);
        received.full = bool(received.refusal.request);
        received.refusal.request.reset();
        break;
    }
    queue_.append(received);
    emit queued();
    QTimer::singleShot(0, this, &SiteAgent::runNext);
}

void SiteAgent::runNext()
{
    if (busy_ || stopping_ || queue_.isEmpty())
        return;
    if (gCommandRunning) {
        if (!gWaiting.contains(this))
            gWaiting.append(this);
        return;
    }
    busy_ = true;
    gCommandRunning = true;
    const Received received = queue_.takeFirst();
    const PayloadCheck check = received.pending ? CheckCommandPayload(pending_->first()) : received.refusal;
    const auto stored = check.id.isEmpty() ? std::nullopt : ran_->resultOf(check.id);
    if (stored) {
        // Delivered again (a lost acknowledgement, a publisher's retry): the
        // line has had it once.
        log(kAgentRepeatedText.arg(check.id));
        publishResult(check.id, *stored);
        emit resultPublished(check.id,
                             QJsonDocument::fromJson(*stored).object().value(QStringLiteral("status")).toInt());
    } else if (received.full) {
        // Not kept as ran: sent again later, it runs.
        PayloadCheck full = check;
        full.status = ctl::ExitRefused;
        full.message = kPendingFullText.arg(PendingCommands::kMaxBytes);
        answer(check.id, RefusedPayload(full), false);
    } else if (check.request && check.request->expires && HasExpired(*check.request->expires, options_.now())) {
        // Waited too long (an offline site, the pending file across a
        // restart): a notice of a time gone by is not shown.
        PayloadCheck expired = check;
        expired.request.reset();
        expired.status = ctl::ExitRefused;
        expired.message = kExpiredText.arg(ExpiresText(*check.request->expires));
        answer(check.id, RefusedPayload(expired));
    } else if (check.request) {
        LineChoice line = options_.line;
        line.baud = baud_;
        const int rate = lineRate();
        const CommandOutcome outcome = RunCommandWords(check.request->args, line, check.request->files);
        // The devices now listen at the rate the command left the line at
        // (a rate change, a readback that found them), as the window's line does.
        if (baud_ && outcome.baud > 0)
            baud_ = outcome.baud;
        // The broker has this connection's will already; the next one says the new rate.
        if (lineRate() != rate)
            client_->setWill(StatusTopic(options_.site), statusPayload(false));
        answer(check.id, outcome);
    } else {
        answer(check.id, RefusedPayload(check));
    }
    // Its result is kept now (or it had none to keep): a kill from here on
    // does not run it again.
    if (received.pending && !pending_->removeFirst())
        log(kPendingFileText.arg(QDir(settingsFolder()).filePath(pending_->fileName())));
    busy_ = false;
    gCommandRunning = false;
    if (!queue_.isEmpty())
        QTimer::singleShot(0, this, &SiteAgent::runNext);
    else if (stopped_)
        QTimer::singleShot(0, this, [this] { stopWhenIdle(std::exchange(stopped_, nullptr)); });
    while (!gWaiting.isEmpty()) {
        const QPointer<SiteAgent> next = gWaiting.takeFirst();
        if (next) {
            QTimer::singleShot(0, next.data(), &SiteAgent::runNext);
            break;
        }
    }
}

void SiteAgent::answer(const QString &id, const CommandOutcome &outcome, bool keep)
{
    // The result is kept before it is published. After a kill between the two, the payload is
    // still pending at the next start, finds its stored result and is answered without a second
    // run.
    const QByteArray result = Compact(ResultJson(options_.site, id, outcome));
    if (keep && !id.isEmpty() && !ran_->remember(id, result))
        log(kRanFileText.arg(QDir(settingsFolder()).filePath(ran_->fileName())));
    log(kAgentRanText.arg(id.isEmpty() ? kNoIdTopicLevel : id,
                          outcome.command.isEmpty() ? outcome.messages.value(0) : outcome.command)
            .arg(outcome.status));
    // Set before statusPayload is called below, so the status published with this result already
    // names the command.
    lastCommand_ = QJsonObject{{QStringLiteral("id"), id.isEmpty() ? QJsonValue() : QJsonValue(id)},
                               {QStringLiteral("command"), outcome.command},
                               {QStringLiteral("status"), outcome.status},
                               {QStringLiteral("time"), options_.now().toString(Qt::ISODate)}};
    publishResult(id, result);
    client_->publish(StatusTopic(options_.site), statusPayload(true), true);
    emit resultPublished(id, outcome.status);
}

void SiteAgent::publishResult(const QString &id, const QByteArray &result)
{
    client_->publish(ResultTopic(options_.site, id.isEmpty() ? kNoIdTopicLevel : id), result, false);
}

} // namespace mqtt
