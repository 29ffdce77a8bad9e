/*
 * Publishes a command through the broker and gathers the sites' results, or lists the sites from
 * their retained statuses. Both jobs run a StatusWatch inside a local event loop: its ready
 * callback fires once the statuses are in, and a deadline timer or a connection fault ends the
 * wait otherwise. RunPublish then picks the sites it expects, publishes, and leaves the loop when
 * each has answered or time is up; output is printed only after the client has stopped. The
 * callbacks refer to local variables, so they must not act beyond that point.
 */
#include "mqtt/publisher.h"

#include "ctl/arguments.h"
#include "ctl/console.h"
#include "mqtt/command_expiry.h"
#include "mqtt/desk_text.h"
#include "mqtt/mqtt_client.h"
#include "mqtt/remote_command.h"
#include "mqtt/topics.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimer>
#include <QUuid>

namespace mqtt {

namespace {

// 36 characters of hex digits and hyphens, which fit the rule for ids since an id is also a level
// of the result topic.
QString NewId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Connects, takes in every retained status, then a second subscription
// whose acknowledgement comes after all of them, then calls ready. The
// broker answers in order, but holds back QoS 1 messages beyond its
// in-flight window, which a later acknowledgement overtakes: the statuses
// come at QoS 0, which it never holds back.
class StatusWatch : public QObject {
public:
    StatusWatch(const BrokerOptions &broker, const QString &id)
        : client(broker, QStringLiteral("captionctl-") + id.left(8), false), id_(id)
    {
        // A failed or lost connection is reported through onFault at once instead of being retried
        // until the deadline.
        client.setReconnect(false);
        connect(&client, &MqttClient::connected, this, [this] { statusMid_ = client.subscribe(kAllStatusTopics, 0); });
        connect(&client, &MqttClient::subscribed, this, [this](int mid, const QList<int> &) {
            // The result topic is subscribed before ready runs, so an answer to a command
            // published from ready cannot come too early to be received.
            if (mid == statusMid_)
                resultMid_ = client.subscribe(ResultTopic(QStringLiteral("+"), id_));
            else if (mid == resultMid_ && ready)
                ready();
        });
        connect(&client, &MqttClient::messageReceived, this, [this](const QString &topic, const QByteArray &payload) {
            // The site is the topic's, which its account alone may write;
            // what the payload says it is counts for nothing.
            const QString site = SiteOfTopic(topic);
            if (!IsSiteName(site))
                return;
            // A payload that is not a JSON object becomes an empty object. As a status it has no
            // state and so does not count as online; as a result it is shown like a missing
            // answer.
            const QJsonObject object = QJsonDocument::fromJson(payload).object();
            if (topic == StatusTopic(site)) {
                // An empty payload is how a retained message is cleared, so the site is forgotten.
                // The test is on the payload, not the object: a status that cannot be read keeps
                // its site in the list.
                if (payload.isEmpty())
                    statuses.remove(site);
                else
                    statuses.insert(site, object);
            } else if (topic == ResultTopic(site, id_) && onResult) {
                onResult(site, object);
            }
        });
        connect(&client, &MqttClient::disconnected, this, [this](const QString &error) {
            if (onFault)
                onFault(error);
        });
    }

    MqttClient client;
    // A QMap is ordered by key, so listings come out sorted by site name.
    QMap<QString, QJsonObject> statuses;   // by site
    // The three callbacks may be left unset and are tested before each call; ListSites sets no
    // onResult. They run from the client's signals.
    std::function<void()> ready;
    std::function<void(const QString &site, const QJsonObject &result)> onResult;
    std::function<void(const QString &error)> onFault;

private:
    QString id_;
    int statusMid_ = -1;
    int resultMid_ = -1;
};

} // namespace

// An empty result stands for no answer. Status 0 with the messages a and b and one data line x
// gives the site's name, 0 and a；b on the first line, then x indented by two spaces on the next.
QString ResultLine(const QString &site, const QJsonObject &result)
{
    if (result.isEmpty())
        return QStringLiteral("%1 - %2").arg(site, kNoAnswerText);
    QStringList messages;
    for (const QJsonValue &m : result.value(QStringLiteral("messages")).toArray())
        messages.append(ShownText(m.toString()));
    QString line = QStringLiteral("%1 %2").arg(site).arg(result.value(QStringLiteral("status")).toInt());
    if (!messages.isEmpty())
        line += QLatin1Char(' ') + messages.join(QStringLiteral("；"));
    for (const QJsonValue &data : result.value(QStringLiteral("lines")).toArray())
        line += QStringLiteral("\n  ") + ShownText(data.toString());
    return line;
}

// The first four fields are printed even when the status lacks them, as empty text or 0; the four
// about the last command appear only when the site has reported one.
QString SiteLine(const QString &site, const QJsonObject &status)
{
    QStringList fields = {site, ShownText(status.value(QStringLiteral("state")).toString()),
                          ShownText(status.value(QStringLiteral("port")).toString()),
                          QString::number(status.value(QStringLiteral("baud")).toInt())};
    const QJsonObject last = status.value(QStringLiteral("lastCommand")).toObject();
    if (!last.isEmpty()) {
        fields << ShownText(last.value(QStringLiteral("id")).toString())
               << ShownText(last.value(QStringLiteral("command")).toString())
               << QString::number(last.value(QStringLiteral("status")).toInt())
               << ShownText(last.value(QStringLiteral("time")).toString());
    }
    return fields.join(QLatin1Char(' '));
}

int RunPublish(const PublishRequest &request, ctl::Console &console)
{
    const QString id = request.id.isEmpty() ? NewId() : request.id;
    // Both ends of the expiry: the broker drops it from an offline site's
    // queue, the agent from its pending file.
    const QString expires = ExpiresText(QDateTime::currentDateTimeUtc().addSecs(request.expireSeconds));
    // Refused here rather than by every site.
    const QByteArray command = CommandPayload(id, request.args, request.files, expires);
    // The size is that of the whole payload, files included. One of exactly the limit passes.
    if (command.size() > kMaxPayloadBytes) {
        console.err(kCommandTooLargeText.arg(command.size()).arg(kMaxPayloadBytes));
        return ctl::ExitRefused;
    }
    StatusWatch watch(request.broker, id);
    QEventLoop loop;
    int status = ctl::ExitOk;
    QStringList expected;
    QMap<QString, QJsonObject> results;
    bool published = false;
    int commandMid = -1;
    QTimer deadline;
    deadline.setSingleShot(true);

    bool done = false;
    // Only the first call counts, so a fault that follows a complete set of results cannot change
    // the status.
    auto finish = [&](int s) {
        if (done)
            return;
        done = true;
        status = s;
        loop.quit();
    };
    watch.onFault = [&](const QString &error) {
        console.err(kConnectFailedText.arg(request.broker.host).arg(request.broker.port).arg(error));
        finish(ctl::ExitPortFault);
    };
    watch.ready = [&] {
        if (request.allSites) {
            // With --all the expected sites are fixed at this moment; one that comes online later
            // is not waited for.
            for (auto it = watch.statuses.cbegin(); it != watch.statuses.cend(); ++it) {
                if (it->value(QStringLiteral("state")).toString() == QLatin1String("online"))
                    expected.append(it.key());
            }
            if (expected.isEmpty()) {
                console.err(kNoSitesOnlineText);
                finish(ctl::ExitNoAnswer);
                return;
            }
        } else {
            // A named site is expected whatever its retained status says. If it is offline the
            // wait runs out and it is shown as not having answered.
            expected = {request.site};
        }
        commandMid = watch.client.publish(request.allSites ? kAllSitesCommandTopic : SiteCommandTopic(request.site),
                                           command, false, quint32(request.expireSeconds));
        published = true;
        // Restarts the running timer, so the sites get the full wait however long connecting took.
        // With 30 seconds the whole command can take nearly 60.
        deadline.start(request.waitMs);
    };
    QObject::connect(&watch.client, &MqttClient::published, &loop, [&](int mid, int reason) {
        // Reason codes from 0x80 up mean failure in MQTT 5; lower ones still count as accepted.
        if (mid == commandMid && reason >= 0x80) {
            console.err(kCommandRefusedByBrokerText.arg(RefusalText(reason)));
            finish(ctl::ExitPortFault);
        }
    });
    watch.onResult = [&](const QString &site, const QJsonObject &result) {
        // Answers from sites not expected and repeated answers are dropped. That is what makes
        // comparing the two sizes below enough to know that everyone has answered.
        if (!expected.contains(site) || results.contains(site))
            return;
        results.insert(site, result);
        if (results.size() == expected.size())
            finish(ctl::ExitOk);
    };
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        // Running out of time after publishing is a normal end: the sites still missing are
        // reported below. Before publishing it means that the broker did not answer in time.
        if (published) {
            finish(ctl::ExitOk);
            return;
        }
        console.err(kConnectFailedText.arg(request.broker.host).arg(request.broker.port).arg(kTimedOutText));
        finish(ctl::ExitPortFault);
    });
    deadline.start(request.waitMs);
    watch.client.start();
    // start may already have ended in a fault. A quit before exec has no effect, and finish
    // ignores later calls, so entering the loop then would never end.
    if (!done)
        loop.exec();
    // Cleared before stop, so that the disconnect made here is not reported as a fault.
    watch.onFault = nullptr;
    watch.client.stop();
    if (status != ctl::ExitOk || !published)
        return status;

    std::sort(expected.begin(), expected.end());
    int outcome = ctl::ExitOk;
    for (const QString &site : expected) {
        const QJsonObject result = results.value(site);
        // One failed or silent site is enough to turn the outcome of the whole command; the loop
        // still prints all the others.
        if (result.isEmpty() || result.value(QStringLiteral("status")).toInt() != ctl::ExitOk)
            outcome = ctl::ExitNoAnswer;
        if (request.json) {
            QJsonObject shown = result.isEmpty()
                ? QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("site"), site}, {QStringLiteral("answered"), false}}
                : result;
            // Overwrites whatever site the payload claims with the one taken from the topic.
            shown.insert(QStringLiteral("site"), site);
            console.out(ShownJson(shown));
        } else {
            console.out(ResultLine(site, result));
        }
    }
    return outcome;
}

SitesListing ListSites(const BrokerOptions &broker, int waitMs)
{
    SitesListing listing;
    StatusWatch watch(broker, NewId());
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    watch.onFault = [&](const QString &error) {
        listing.error = error;
        loop.quit();
    };
    watch.ready = [&] {
        listing.reached = true;
        // The statuses are copied at this moment, since the watch goes away with this function.
        listing.sites = watch.statuses;
        loop.quit();
    };
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        listing.error = kTimedOutText;
        loop.quit();
    });
    deadline.start(waitMs);
    watch.client.start();
    // The loop is entered only if start has not already brought an error or the list, for the same
    // reason as in RunPublish.
    if (listing.error.isEmpty() && !listing.reached)
        loop.exec();
    watch.onFault = nullptr;
    watch.client.stop();
    return listing;
}

int RunSites(const BrokerOptions &broker, bool json, ctl::Console &console)
{
    const SitesListing listing = ListSites(broker, 30000);
    // Success is judged by reached, not by the error text. A broker without any retained status is
    // still a success and prints nothing.
    if (!listing.reached) {
        console.err(kConnectFailedText.arg(broker.host).arg(broker.port).arg(listing.error));
        return ctl::ExitPortFault;
    }
    for (auto it = listing.sites.cbegin(); it != listing.sites.cend(); ++it) {
        QJsonObject status = *it;
        status.insert(QStringLiteral("site"), it.key());
        console.out(json ? ShownJson(status) : SiteLine(it.key(), status));
    }
    return ctl::ExitOk;
}

} // namespace mqtt
