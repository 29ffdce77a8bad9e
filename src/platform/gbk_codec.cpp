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

// Qt's GBK codec is ICU's on Linux and its own tables without ICU (Windows),
// which differ at the edges: the euro sign (0x80 in code page 936, A2 E3 in
// the tables), characters GBK cannot hold (dropped by the tables), broken
// pairs. The code page's rules are kept here, so both give the same bytes
// and text; the codec is asked only for whole, valid characters.

QByteArray toGbk(const QString &text)
{
    constexpr char16_t kEuro = 0x20AC;
    QTextCodec::ConverterState state;
    const QByteArray whole = gbk()->fromUnicode(text.constData(), int(text.size()), &state);
    if (state.invalidChars == 0 && !text.contains(QChar(kEuro)) && !whole.contains('?'))
        return whole;
    // One character at a time: the euro sign as the code page has it, '?'
    // for what GBK cannot hold.
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView one = QStringView(text).mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
        if (one.size() == 1 && one[0] == QChar(kEuro)) {
            out += char(0x80);
            continue;
        }
        QTextCodec::ConverterState oneState;
        const QByteArray bytes = gbk()->fromUnicode(one.data(), int(one.size()), &oneState);
        out += (bytes.isEmpty() || oneState.invalidChars > 0) ? QByteArray("?") : bytes;
    }
    return out;
}

QString fromGbk(const QByteArray &bytes, bool *ok)
{
    // Walked by the code page's rules: a byte below 0x80 is a character,
    // 0x80 the euro sign, 0x81 to 0xFE a lead byte that needs a trail byte
    // (0x40 to 0xFE, not 0x7F); a lead byte without one stands for U+FFFD
    // and the byte after it is read on its own, as is a cut-off last one.
    QString text;
    bool valid = true;
    qsizetype runStart = 0;   // bytes not yet decoded, all whole characters
    auto flush = [&](qsizetype end) {
        if (end > runStart) {
            QTextCodec::ConverterState state;
            const QString part = gbk()->toUnicode(bytes.constData() + runStart, int(end - runStart), &state);
            if (state.invalidChars > 0 || part.contains(QChar::ReplacementCharacter))
                valid = false;
            text += part;
        }
    };
    qsizetype i = 0;
    while (i < bytes.size()) {
        const quint8 b = quint8(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const bool lead = b >= 0x81 && b <= 0xFE;
        const quint8 t = i + 1 < bytes.size() ? quint8(bytes[i + 1]) : 0;
        const bool trail = i + 1 < bytes.size() && t >= 0x40 && t <= 0xFE && t != 0x7F;
        if (lead && trail) {
            i += 2;
            continue;
        }
        flush(i);
        if (b == 0x80) {
            text += QChar(0x20AC);
        } else {
            text += QChar::ReplacementCharacter;
            valid = false;
        }
        ++i;
        runStart = i;
    }
    flush(bytes.size());
    if (ok)
        *ok = valid;
    return text;
}

} // namespace platform
