#include "captions/text_lines.h"

#include <QRegularExpression>

namespace captions {

namespace {
// CR LF is the box's line break; a lone CR or LF (pasted text) counts as one too.
QStringList splitLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}
} // namespace

int LineCount(const QString &text)
{
    return int(splitLines(text).size());
}

QString LineText(const QString &text, int line)
{
    const QStringList lines = splitLines(text);
    return line >= 0 && line < lines.size() ? lines.at(line) : QString();
}

} // namespace captions
