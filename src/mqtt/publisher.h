#pragma once
// captionctl publish and captionctl sites: a command to one site or to all
// sites online, the results collected under its id; the sites listed from
// their retained status.

#include "ctl/command_files.h"
#include "mqtt/broker_options.h"
#include "mqtt/command_expiry.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace ctl {
class Console;
}

namespace mqtt {

struct PublishRequest {
    BrokerOptions broker;
    QString site;             // empty with allSites
    bool allSites = false;
    QStringList args;         // captionctl's words
    ctl::CommandFiles files;  // the files they name, read at the desk
    int waitMs = 30000;
    int expireSeconds = kDefaultExpirySeconds;   // how long the command may still run
    bool json = false;
    QString id;               // empty: a new one
};

// Prints one line per addressed site (or its result JSON) and returns 0 when
// every site answered with success, 5 when one failed or did not answer, 4
// when the broker could not be reached or refused the command.
int RunPublish(const PublishRequest &request, ctl::Console &console);

// The retained status of every site the broker knows, by site.
struct SitesListing {
    bool reached = false;
    QString error;
    QMap<QString, QJsonObject> sites;
};
SitesListing ListSites(const BrokerOptions &broker, int waitMs);
int RunSites(const BrokerOptions &broker, bool json, ctl::Console &console);

// The line for one site's result, or for a site that did not answer; the
// site is the topic's, the texts shown harmless.
QString ResultLine(const QString &site, const QJsonObject &result);
QString SiteLine(const QString &site, const QJsonObject &status);

inline const QString kTimedOutText = QStringLiteral("等待超时");
inline const QString kNoAnswerText = QStringLiteral("没有应答");
inline const QString kNoSitesOnlineText = QStringLiteral("没有在线的站点");
inline const QString kCommandTooLargeText =
    QStringLiteral("命令连同文件共 %1 字节，超过站点代理接受的 %2 字节，未发布");
inline const QString kCommandRefusedByBrokerText = QStringLiteral("消息代理拒绝了命令：%1");

} // namespace mqtt
