#include "devices/device_codes.h"

#include "platform/gbk_codec.h"

namespace devices {

QString DeviceCharacter(quint8 high, quint8 low)
{
    if (high == 0) {
        if ((low >= 0x20 && low < 0x7F) || low == '\t' || low == '\r' || low == '\n')
            return QString(QChar(low));
        return kUnknownCodeMark;
    }
    // GB2312 rows A1 to F7, cells A1 to FE. Inside that square the code page
    // still has unassigned places, which it maps to nothing or to private
    // characters that no font draws.
    if (high < 0xA1 || high > 0xF7 || low < 0xA1 || low > 0xFE)
        return kUnknownCodeMark;
    bool ok = false;
    QByteArray pair;
    pair.append(char(high));
    pair.append(char(low));
    const QString text = platform::fromGbk(pair, &ok);
    if (!ok || text.size() != 1 || text.at(0) == QChar(0xFFFD))
        return kUnknownCodeMark;
    const ushort u = text.at(0).unicode();
    if (u >= 0xE000 && u <= 0xF8FF)
        return kUnknownCodeMark;
    return text;
}

QString DeviceCodesText(const QByteArray &codes)
{
    QString text;
    for (qsizetype i = 0; i + 1 < codes.size(); i += 2)
        text += DeviceCharacter(quint8(codes.at(i)), quint8(codes.at(i + 1)));
    return text;
}

} // namespace devices
