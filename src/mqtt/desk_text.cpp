#include "mqtt/desk_text.h"

#include <QJsonDocument>

namespace mqtt {

namespace {

bool MovesTheTerminal(char16_t c)
{
    // C0, DEL, C1; the bidi embeddings, overrides and isolates, the marks;
    // the line and paragraph separators.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069)
        || c == 0x200e || c == 0x200f || c == 0x061c || c == 0x2028 || c == 0x2029;
}

} // namespace

QString ShownText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (!MovesTheTerminal(c.unicode()))
            shown += c;
        else if (c.unicode() < 0x100)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return shown;
}

QString ShownJson(const QJsonObject &object)
{
    // Such characters stand only inside strings, and Qt writes C0 escaped
    // already: the rest is escaped the same way.
    const QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    QString shown;
    shown.reserve(json.size());
    for (const QChar c : json) {
        if (MovesTheTerminal(c.unicode()))
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace mqtt
