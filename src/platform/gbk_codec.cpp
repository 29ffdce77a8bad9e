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
    QTextCodec::ConverterState state;
    QString text = gbk()->toUnicode(bytes.constData(), int(bytes.size()), &state);
    if (ok)
        *ok = state.invalidChars == 0 && !text.contains(QChar::ReplacementCharacter)
              && state.remainingChars == 0;
    return text;
}

} // namespace platform
