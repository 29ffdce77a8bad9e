#pragma once
// The topics, fixed so that other tools can join.

#include <QString>

namespace mqtt {

inline QString SiteCommandTopic(const QString &site)
{
    return QStringLiteral("captionpub/v1/sites/%1/cmd").arg(site);
}
inline const QString kAllSitesCommandTopic = QStringLiteral("captionpub/v1/all/cmd");
inline QString ResultTopic(const QString &site, const QString &id)
{
    return QStringLiteral("captionpub/v1/sites/%1/result/%2").arg(site, id);
}
inline QString StatusTopic(const QString &site)
{
    return QStringLiteral("captionpub/v1/sites/%1/status").arg(site);
}
inline const QString kAllStatusTopics = QStringLiteral("captionpub/v1/sites/+/status");

// The result topic level of a payload that named no usable id.
inline const QString kNoIdTopicLevel = QStringLiteral("-");

// A site name is one topic level and part of a file name: letters, digits,
// "-" and "_", at most 64.
bool IsSiteName(const QString &site);
inline const QString kSiteNameText =
    QStringLiteral("站点名只能由字母、数字、- 和 _ 组成，不超过 64 个字符：%1");

// The site of a status or result topic; empty for another topic.
QString SiteOfTopic(const QString &topic);

} // namespace mqtt
