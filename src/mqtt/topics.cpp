/*
 * Checks site names against a pattern and takes the site out of a topic by its slash-separated
 * levels.
 */
#include "mqtt/topics.h"

#include <QRegularExpression>
#include <QStringList>

namespace mqtt {

bool IsSiteName(const QString &site)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return name.match(site).hasMatch();
}

QString SiteOfTopic(const QString &topic)
{
    const QStringList levels = topic.split(QLatin1Char('/'));
    // "captionpub/v1/sites/a/status" has five levels and gives "a"; "captionpub/v1/all/cmd" has
    // four and gives an empty string.
    if (levels.size() < 5 || levels.at(0) != QLatin1String("captionpub") || levels.at(1) != QLatin1String("v1")
        || levels.at(2) != QLatin1String("sites"))
        return {};
    return levels.at(3);
}

} // namespace mqtt
