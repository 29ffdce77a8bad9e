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
    // Qt's GBK encoder already writes '?' for characters it cannot hold
    // (0x80 stays the euro sign, as in code page 936).
    return gbk()->fromUnicode(text);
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
