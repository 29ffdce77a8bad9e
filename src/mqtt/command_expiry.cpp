/*
 * Turns a typed duration into seconds and writes and reads a command's absolute expiry time, each
 * parser matching a pattern before it converts and reporting a refusal through its return value.
 */
#include "mqtt/command_expiry.h"

#include "mqtt/mqtt_client.h"

#include <QHash>
#include <QRegularExpression>

namespace mqtt {

ExpiryParse ParseExpiry(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,9})([smhd]?)$"));
    const auto match = form.match(text);
    ExpiryParse parsed;
    if (!match.hasMatch() || match.captured(1).toLongLong() == 0) {
        parsed.error = kExpireFormatText.arg(text);
        return parsed;
    }
    static const QHash<QString, qint64> unit{{QString(), 1},
                                             {QStringLiteral("s"), 1},
                                             {QStringLiteral("m"), 60},
                                             {QStringLiteral("h"), 3600},
                                             {QStringLiteral("d"), 86400}};
    // Nine digits of days stay well within 64 bits.
    const qint64 seconds = match.captured(1).toLongLong() * unit.value(match.captured(2));
    // Compared before narrowing to int: 7d is 604800 and passes, 8d is 691200 and is refused.
    if (seconds > qint64(kSessionExpirySeconds)) {
        parsed.error = kExpireTooLongText.arg(kSessionExpirySeconds / 86400).arg(text);
        return parsed;
    }
    parsed.seconds = int(seconds);
    return parsed;
}

QString ExpiresText(const QDateTime &time)
{
    // A local time would be written without a zone, which ParseExpires refuses; UTC ends in Z.
    return time.toUTC().toString(Qt::ISODate);
}

std::optional<QDateTime> ParseExpires(const QString &text)
{
    // A time without its zone means a different moment on every site.
    static const QRegularExpression form(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{1,3})?(Z|[+-][0-9]{2}:[0-9]{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The pattern only checks digits, so 2027-02-30T10:00:00Z gets this far and is refused here.
    if (!time.isValid())
        return std::nullopt;
    // 15:00:00+08:00 becomes 07:00:00Z.
    return time.toUTC();
}

} // namespace mqtt
