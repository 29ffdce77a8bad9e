#pragma once
// How long a published command may still run: the publisher's --expire
// duration, the absolute "expires" time the command carries (a command
// delivered may wait in the agent's pending file across a restart, where the
// broker's expiry no longer reaches it), and the agent's check of it.

#include <QDateTime>
#include <QString>
#include <optional>

namespace mqtt {

// A notice for today is no news tomorrow.
inline constexpr int kDefaultExpirySeconds = 24 * 3600;

struct ExpiryParse {
    std::optional<int> seconds;   // empty when refused
    QString error;
};

// "90s", "30m", "2h", "1d" or plain seconds; more than 0 and at most the
// broker session's lifetime, which keeps an offline site's queue no longer.
ExpiryParse ParseExpiry(const QString &text);

// The "expires" member: UTC, ISO 8601, to the second.
QString ExpiresText(const QDateTime &time);
// An ISO 8601 time with its zone ("Z" or an offset); empty for anything else.
std::optional<QDateTime> ParseExpires(const QString &text);

// True once the time has come: "valid until 15:00" is over at 15:00.
inline bool HasExpired(const QDateTime &expires, const QDateTime &now)
{
    return now >= expires;
}

inline const QString kExpireFormatText =
    QStringLiteral("--expire 应为大于 0 的时长，如 90s、30m、2h、1d 或秒数：%1");
inline const QString kExpireTooLongText =
    QStringLiteral("--expire 不能超过 %1 天（消息代理为离线站点保留命令的时长）：%2");
inline const QString kBadExpiresText =
    QStringLiteral("命令的 expires 应为带时区的时间，如 2027-01-04T15:00:00Z，未执行");
inline const QString kExpiredText = QStringLiteral("命令已过期（有效期至 %1），未执行");

} // namespace mqtt
