/*
 * Wraps static text for the built-in fonts and works out what it costs in scan lines and dot
 * bytes; scrolling text is only measured against its length limit. LayoutStaticText first tidies
 * the line breaks, then wraps, then measures, because the sizes depend on the wrapped lines.
 */
#include "captions/caption_fit.h"

#include <QStringList>

namespace captions {

bool ScrollTextFits(const QByteArray &codes)
{
    return codes.size() / 2 <= kScrollUnitLimit;
}

BuiltInFont BuiltInFontFor(quint8 fontCode)
{
    if (fontCode == 1)
        return {24, 32, 128, 4};
    return {16, 48, 288, 6};
}

StaticLayout LayoutStaticText(const QString &text, quint8 fontCode, int lineSpacing)
{
    const BuiltInFont font = BuiltInFontFor(fontCode);
    const QString crlf = QStringLiteral("\r\n");

    QString source = text;
    if (source.size() > 1 && source.endsWith(crlf))
        source.chop(2);
    // Twice over, so runs of up to four line breaks become one.
    source.replace(QStringLiteral("\r\n\r\n"), crlf);
    source.replace(QStringLiteral("\r\n\r\n"), crlf);

    QString out;
    int column = 0;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == QLatin1Char('\r')) {
            out += crlf;
            if (i + 1 < source.size() && source.at(i + 1) == QLatin1Char('\n'))
                ++i;
            column = 0;
            continue;
        }
        // The break waits for the character that no longer fits, so a full line followed by its
        // own line break gets no blank line.
        if (++column > font.charactersPerLine) {
            out += crlf;
            column = 1;
        }
        out += c;
    }

    StaticLayout layout;
    const QStringList lines = out.split(crlf);
    const int breaks = int(lines.size()) - 1;
    qsizetype longest = 0;
    for (const QString &line : lines)
        longest = qMax(longest, line.size());

    layout.lines = breaks + 1;
    layout.scanLines = font.scanLines * (breaks + 1) + lineSpacing * breaks;
    // Every line is charged at the longest line's width. Two large lines, the longer of 16
    // characters, with spacing 10 take 16 * (288 * 2 + 6 * 10) = 10176 bytes and 106 scan lines.
    layout.dotBytes = int(longest)
                      * (font.glyphBytes * (breaks + 1) + font.rowBytes * lineSpacing * breaks);
    if (layout.scanLines > kStaticScanLineLimit)
        layout.warning = kScanLinesWarningText;
    if (layout.dotBytes > kStaticBufferBytes) {
        layout.refusal = kBufferFullText;
        return layout;
    }
    layout.text = out;
    return layout;
}

} // namespace captions
