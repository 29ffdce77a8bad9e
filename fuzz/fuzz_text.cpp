// The text encoders: any text, including lone surrogates and control
// characters, gives the devices two bytes a character (one A1 byte for a CR
// or LF, one FF for a static line break), and GBK text read from a file
// converts back to the same bytes.

#include "fuzz_support.h"

#include "link/device_text_encoding.h"
#include "platform/gbk_codec.h"

namespace {

QString utf16(const QByteArray &bytes)
{
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
}

// The characters of text, a surrogate pair as one.
QStringList characters(const QString &text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        out << text.mid(i, n);
        i += n;
    }
    return out;
}

bool trimmed(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

QString trimEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && trimmed(text.at(end - 1)))
        --end;
    return end == 0 ? text : text.left(end);
}

// Walks the codes character by character: each character of text must take
// its own bytes, a pair whose first byte is a double-byte lead, or one byte
// for a line end. Returns false when the codes and the text fall out of step.
bool inStep(const QByteArray &codes, const QString &text, bool staticForm)
{
    qsizetype at = 0;
    for (const QString &c : characters(text)) {
        if (c == QStringLiteral("\r") || c == QStringLiteral("\n")) {
            if (at >= codes.size() || quint8(codes.at(at)) != 0xA1)
                return false;
            at += 1;
        } else if (staticForm && c == QStringLiteral("ㄅ")) {
            if (at >= codes.size() || quint8(codes.at(at)) != 0xFF)
                return false;
            at += 1;
        } else {
            if (at + 1 >= codes.size() || quint8(codes.at(at)) < 0x81)
                return false;
            at += 2;
        }
    }
    return at == codes.size();
}

void encoders(const QString &text)
{
    const QByteArray device = devlink::EncodeDeviceText(text);
    FUZZ_CHECK(inStep(device, trimEnd(text), false), QString::fromLatin1(device.toHex(' ')));

    QString marked = text;
    marked.replace(QStringLiteral("\r\n"), QStringLiteral("ㄅ"));
    const QByteArray stat = devlink::EncodeStaticText(text);
    FUZZ_CHECK(inStep(stat, trimEnd(marked), true), QString::fromLatin1(stat.toHex(' ')));

    // GBK: what toGbk makes is valid GBK and converts back to the text, a
    // character GBK cannot hold as "?".
    const QByteArray gbk = platform::toGbk(text);
    bool ok = false;
    const QString back = platform::fromGbk(gbk, &ok);
    FUZZ_CHECK(ok, QString::fromLatin1(gbk.toHex(' ')));
    FUZZ_CHECK(platform::toGbk(back) == gbk, QString::fromLatin1(gbk.toHex(' ')));
}

void decoder(const QByteArray &bytes)
{
    bool ok = false;
    const QString text = platform::fromGbk(bytes, &ok);
    if (ok)
        FUZZ_CHECK(platform::toGbk(text) == bytes, QString::fromLatin1(bytes.toHex(' ')));
    else
        FUZZ_CHECK(text.contains(QChar(0xFFFD)), QString::fromLatin1(bytes.toHex(' ')));
    encoders(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] & 1)
        encoders(utf16(rest));
    else
        decoder(rest);
    return 0;
}
