#include "platform/gbk_codec.h"

#include <QTextCodec>

namespace platform {

namespace {
QTextCodec *gbk()
{
    static QTextCodec *codec = QTextCodec::codecForName("GBK");
    return codec;
}
} // namespace

QByteArray toGbk(const QString &text)
{
    // Qt's GBK encoder already writes '?' for characters it cannot hold.
    // The euro sign is the single byte 0x80, as in code page 936: written
    // here, as the encoder without ICU (Windows) would give GB18030's A2 E3.
    constexpr char16_t kEuro = 0x20AC;
    if (!text.contains(QChar(kEuro)))
        return gbk()->fromUnicode(text);
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(QChar(kEuro)); at >= 0; at = text.indexOf(QChar(kEuro), from)) {
        out += gbk()->fromUnicode(QStringView(text).mid(from, at - from));
        out += char(0x80);
        from = at + 1;
    }
    return out + gbk()->fromUnicode(QStringView(text).mid(from));
}

QString fromGbk(const QByteArray &bytes, bool *ok)
{
    // The decoder keeps a lead byte at the very end for a trail byte that
    // never comes and drops it without a word: a character cut off at the
    // end would vanish from the text. A blank behind the bytes can be no
    // trail byte, so the cut character shows as U+FFFD; the blank goes again.
    QTextCodec::ConverterState state;
    const QByteArray closed = bytes + ' ';
    QString text = gbk()->toUnicode(closed.constData(), int(closed.size()), &state);
    text.chop(1);
    if (ok)
        *ok = state.invalidChars == 0 && !text.contains(QChar::ReplacementCharacter)
              && state.remainingChars == 0;
    return text;
}

} // namespace platform
