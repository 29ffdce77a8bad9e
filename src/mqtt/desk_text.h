#pragma once
// What a site sent, made harmless before it reaches the desk's terminal: a
// site must not clear or rewrite the screen (escape sequences, CR,
// backspace, C1 controls) nor turn text around (bidi overrides).

#include <QJsonObject>
#include <QString>

namespace mqtt {

// The text with each such character shown visibly: "\x1b", "\u202e".
QString ShownText(const QString &text);

// Compact JSON of the object with each such character written as \uXXXX:
// the same JSON value, nothing raw on the terminal.
QString ShownJson(const QJsonObject &object);

} // namespace mqtt
