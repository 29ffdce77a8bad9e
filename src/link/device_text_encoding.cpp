#include "link/device_text_encoding.h"

#include "platform/gbk_codec.h"

#include <QByteArray>

namespace devlink {

namespace {

// Stands for a line break while static text is encoded; the devices read its
// code A8 C5 as nothing else.
const QString kLineBreakMarker = QStringLiteral("ㄅ");

bool isTrimmed(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Drops trailing blanks, CR and LF; a text of nothing else stays whole.
QString trimEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && isTrimmed(text.at(end - 1)))
        --end;
    return end == 0 ? text : text.left(end);
}

// The bytes of one character (a surrogate pair counts as one).
void appendCharacter(QByteArray &out, const QString &character, bool staticForm)
{
    static const QByteArray fullWidthBlank("\xA1\xA1", 2);
    static const QByteArray fullWidthQuestion("\xA3\xBF", 2);

    const QByteArray gbk = platform::toGbk(character);
    if (gbk.size() == 1) {
        const quint8 code = quint8(gbk.at(0));
        if (code == '\r' || code == '\n')
            out.append(char(0xA1));
        else if (code == ' ')
            out.append(fullWidthBlank);
        else if (code <= 16)
            // Control characters (tab among them) have no full-width form;
            // a full-width blank keeps every following code in step.
            out.append(fullWidthBlank);
        else if (code < 128) {
            out.append(char(0xA3));
            out.append(char(code + 128));
        } else
            // A single-byte code from 128 on (the euro sign) has no
            // full-width form either.
            out.append(fullWidthQuestion);
        return;
    }
    if (gbk.size() == 2 && quint8(gbk.at(0)) >= 0x81) {
        if (staticForm && quint8(gbk.at(0)) == 0xA8 && quint8(gbk.at(1)) == 0xC5)
            out.append(char(0xFF));
        else
            out.append(gbk);
        return;
    }
    // Nothing GBK can hold (including a lone surrogate, which converts to
    // nothing at all).
    out.append(fullWidthQuestion);
}

QByteArray encode(const QString &text, bool staticForm)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ? 2
                : 1;
        appendCharacter(out, text.mid(i, length), staticForm);
        i += length;
    }
    return out;
}

} // namespace

QByteArray EncodeDeviceText(const QString &text)
{
    return encode(trimEnd(text), false);
}

QByteArray EncodeStaticText(const QString &text)
{
    QString marked = text;
    marked.replace(QStringLiteral("\r\n"), kLineBreakMarker);
    return encode(trimEnd(marked), true);
}

} // namespace devlink
