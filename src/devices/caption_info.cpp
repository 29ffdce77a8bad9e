/*
 * Asks a device for its scrolling or static caption and turns the binary reply into the operator's
 * Chinese text. ReadCaptionInfo checks the address, sends the command, reads header and body and
 * hands both to CaptionInfoText. Get_JzZm takes the same path for the static caption through
 * StaticGlyphText and StaticCodesText. Reading and decoding are kept apart: the decoders need no
 * port, and both readers return text for the caller to display. Faults of the port are reported by
 * the session, so the readers add a message of their own only when the port held and the device
 * did not answer properly.
 */
#include "devices/caption_info.h"

#include "devices/device_codes.h"
#include "link/command_frame.h"
#include "link/destination.h"
#include "link/device_link.h"
#include "link/two_part_reply.h"
#include "operation/port_faults.h"
#include "operation/prompts.h"
#include "platform/dialogs.h"

namespace devices {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

int byteAt(const QByteArray &bytes, int i)
{
    // Past the end reads as 0, so a short reply decodes to zeros instead of failing. The quint8
    // cast keeps a byte such as 0xC8 at 200; a signed char would give -56. i must not be negative.
    return i < bytes.size() ? quint8(bytes.at(i)) : 0;
}

// Two bytes, high first, as the devices' signed 16-bit number.
int signedWord(const QByteArray &bytes, int i)
{
    // FF F6 joins to 0xFFF6 and comes out as -10, which is how positions above the zero line
    // survive.
    return qint16(quint16((byteAt(bytes, i) << 8) | byteAt(bytes, i + 1)));
}

QString repetitionsLine(int p0)
{
    const QString head = QStringLiteral("滚动次数：");
    // Below 22 the byte holds the count plus one: 6 prints 5, 21 prints 20. From 22 to 25 it picks
    // a fixed larger count, and from 26 on it means endless.
    if (p0 < 22)
        return head + QString::number(p0 - 1);
    switch (p0) {
    case 22: return head + QStringLiteral("30");
    case 23: return head + QStringLiteral("40");
    case 24: return head + QStringLiteral("50");
    case 25: return head + QStringLiteral("100");
    default: return head + QStringLiteral("不停滚动");
    }
}

// The pause line with its line end, or nothing.
QString pauseLine(int p0, int seconds, int p38)
{
    const QString head = QStringLiteral("滚动间歇时间：") + QString::number(seconds) + QStringLiteral("秒");
    // The same limit as the default case in repetitionsLine; the two have to change together, or
    // the two lines of the report contradict each other.
    const bool endless = p0 >= 26;
    // With a finite count, a positive pause is printed, with a note when p38 is 0 that pausing is
    // switched off. A negative pause gives no line.
    if (!endless) {
        if (seconds > 0)
            return head + (p38 != 0 ? QString() : QStringLiteral("，但现已被取消了间歇功能")) + kCrLf;
        if (seconds == 0)
            return head + QStringLiteral("，间歇功能无效") + kCrLf;
        return QString();
    }
    if (seconds > 0)
        return head + QStringLiteral("，但由于滚动次数设置了不停滚动，所以间歇功能无效") + kCrLf;
    // Zero and negative pauses both end here, so endless scrolling prints a pause line whatever
    // the value.
    return head + QStringLiteral("，间歇功能无效") + kCrLf;
}

// Indexed by a two-bit value, 0 being the brightest. It serves the scrolling and the static
// caption alike, so the order matters to both.
const QStringList kBrightness = {QStringLiteral("最亮"), QStringLiteral("较亮"), QStringLiteral("较暗"),
                                 QStringLiteral("最暗")};
const QStringList kDisplayItems = {QStringLiteral("全部关闭"), QStringLiteral("仅显示滚动"),
                                   QStringLiteral("仅显示静止信息"), QStringLiteral("全部显示")};

// L / 2 as the operator reads it: 3, or 2.5 for an odd L.
QString halfText(int n)
{
    return QString::number(n / 2) + (n % 2 ? QStringLiteral(".5") : QString());
}

} // namespace

QString BackgroundName(int index)
{
    static const QStringList names = {
        QStringLiteral(" 灰透明背景A"), QStringLiteral(" 灰透明背景B"), QStringLiteral(" 灰透明背景C"),
        QStringLiteral(" 灰透明背景D"), QStringLiteral(" 黑背景覆盖"),  QStringLiteral(" 灰背景覆盖"),
        QStringLiteral(" 无背景全透明")};
    // For an index outside the list the caller still prints its label, with nothing after it.
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

QString CaptionInfoText(const QString &addressText, const QByteArray &header, const QByteArray &body)
{
    // High byte first: 01 04 means 260 bytes of caption codes at the start of the body.
    const int length = (byteAt(header, 0) << 8) | byteAt(header, 1);
    // The parameters follow directly behind the codes, so the offsets below count from there and
    // not from the start of the body.
    const QByteArray p = body.mid(length);
    const auto P = [&p](int i) { return byteAt(p, i); };

    QString text = QStringLiteral("          以下是地址码为 ") + addressText + QStringLiteral(" 的字幕信息")
                   + kCrLf + kCrLf;
    // For another size byte neither heading is printed, and the caption text follows the blank
    // line directly.
    if (byteAt(header, 2) == 0)
        text += QStringLiteral("滚动字体尺寸：大号") + kCrLf + QStringLiteral("滚动信息：");
    else if (byteAt(header, 2) == 1)
        text += QStringLiteral("滚动字体尺寸：小号") + kCrLf + QStringLiteral("滚动信息：");
    // Cutting at length keeps parameter bytes from being read as characters. An odd last byte is
    // not printed here but shows as ".5" in the total below.
    text += DeviceCodesText(body.left(length));
    text += kCrLf + QStringLiteral("滚动字符总数：") + halfText(length) + kCrLf;
    text += kCrLf + repetitionsLine(P(0)) + kCrLf;
    text += pauseLine(P(0), signedWord(p, 13), P(38));

    text += QStringLiteral("滚动垂直位置：") + QString::number(signedWord(p, 1)) + kCrLf;
    // The range check has to stay: at() must not be called with an index beyond the four names. A
    // larger value leaves the line out.
    if (P(3) <= 3)
        text += QStringLiteral("字符亮度：") + kBrightness.at(P(3)) + kCrLf;
    text += QStringLiteral("滚动背景条效果：") + BackgroundName(P(4)) + kCrLf;
    text += QStringLiteral("滚动背景条上端高度：") + QString::number(P(5)) + kCrLf;
    text += QStringLiteral("滚动背景条下端高度：") + QString::number(P(6)) + kCrLf;
    if (P(7) <= 3)
        text += QStringLiteral("字幕显示项：") + kDisplayItems.at(P(7)) + kCrLf;
    text += QStringLiteral("滚动速度：") + QString::number(P(8)) + kCrLf;
    // Whole-number division: a stored 12 prints 2.
    text += QStringLiteral("滚动条水平偏移：") + QString::number(P(9) / 5) + kCrLf + kCrLf;

    const int bootSeconds = signedWord(p, 19);
    text += QStringLiteral("开机显示静止信息时间：")
            + (bootSeconds == 0 ? QStringLiteral("保持显示") : QString::number(bootSeconds) + QStringLiteral("秒"))
            + kCrLf + kCrLf;

    // The width is stored in units of 8 pixels, the height in pixels: 4 and 32 print "32 x 32".
    text += QStringLiteral("静止信息尺寸（像素）：") + QString::number(8 * P(28)) + QStringLiteral(" x ")
            + QString::number(signedWord(p, 29)) + kCrLf;
    text += QStringLiteral("静止信息水平偏移：") + QString::number(P(31)) + kCrLf;
    text += QStringLiteral("静止信息垂直位置：") + QString::number(signedWord(p, 32)) + kCrLf;
    // One byte packs three things: bits 0 to 4 the background, bits 5 and 6 the brightness, and
    // bit 7, which when set drops the brightness line. 0x45 gives background 5 and brightness 2
    // (较暗). The two-bit mask makes a range check needless.
    const int look = P(34);
    text += QStringLiteral("静止信息背景效果：") + BackgroundName(look & 0x1F) + kCrLf;
    if (!(look & 0x80))
        text += QStringLiteral("静止信息亮度：") + kBrightness.at((look >> 5) & 0x03) + kCrLf;
    return text;
}

CaptionInfoResult ReadCaptionInfo(operation::OperationContext &ctx, const QString &addressText)
{
    CaptionInfoResult result;
    // Both address checks come before the prompt and the port, so a refused entry leaves nothing
    // to undo.
    const std::optional<int> address = devlink::AddressBoxValue(addressText);
    if (!address) {
        ctx.dialogs.message(QString(), kNoAddressText, platform::MessageIcon::Error);
        return result;
    }
    if (*address == devlink::kBroadcastAddress) {
        ctx.dialogs.message(QString(), kNotForBroadcastText, platform::MessageIcon::Error);
        return result;
    }
    ctx.prompts.ShowPrompt(kReadingText);
    devlink::PortSession session = operation::PortSessionFor(ctx);
    // No message here, because the session reports its own fault. Both result flags stay false, so
    // the window is left as it is.
    if (!session.open() || !session.write(devlink::ReadCaptionInfoCommand(quint8(*address)))) {
        ctx.prompts.HidePrompt();
        return result;
    }
    // The body's size is known only from the header: 00 0A announces 10 code bytes, and with the
    // 39 parameter bytes 49 are awaited.
    const devlink::TwoPartReply reply = devlink::ReadTwoPartReply(
        ctx.link, kCaptionInfoHeaderBytes,
        [](const QByteArray &header) {
            return ((quint8(header.at(0)) << 8) | quint8(header.at(1))) + kCaptionInfoParameterBytes;
        },
        kCaptionInfoReplyLimitMs);
    if (!reply.header || !reply.body) {
        result.hideWindow = true;
        ctx.prompts.HidePrompt();
        // A port that went away while the reply was awaited has been reported
        // as such; the device is not blamed for it as well.
        if (session.close())
            ctx.dialogs.message(QString(), reply.header ? kNoBodyText : kNoHeaderText,
                                platform::MessageIcon::Error);
        return result;
    }
    result.shown = true;
    // The numbers are box height, box width, window width and window height, in that order.
    result.window = {kCaptionInfoTitle, CaptionInfoText(addressText, *reply.header, *reply.body),
                     8600, 8300, 8600, 9500};
    ctx.prompts.HidePrompt();
    session.close();
    return result;
}

QString StaticCodesText(const QByteArray &codes)
{
    QString text;
    for (qsizetype i = 0; i < codes.size();) {
        const quint8 b = quint8(codes.at(i));
        // FF counts as a line end only where a code would start; as a second byte it belongs to
        // its pair. B0 A1 FF B0 gives one character, a line end and the replacement mark.
        if (b == 0xFF) {
            text += kCrLf;
            ++i;
        } else if (i + 1 < codes.size()) {
            text += DeviceCharacter(b, quint8(codes.at(i + 1)));
            i += 2;
        } else {
            // Half a code at the end: shown, not dropped.
            text += kUnknownCodeMark;
            ++i;
        }
    }
    return text;
}

QString StaticGlyphText(const QByteArray &header, const QByteArray &codes)
{
    const int r0 = byteAt(header, 0), r1 = byteAt(header, 1);
    const int n = (byteAt(header, 2) << 8) | byteAt(header, 3);
    // Tested before the format, so an empty caption reads the same for characters and graphics.
    if (n == 0)
        return kNoStaticCaptionText;
    // For graphics r1 is the width in bytes and n the number of rows: 4 and 16 print "32 x 16" and
    // 64 bytes in total.
    if (r0 != 1)
        return QStringLiteral("图形格式：") + QString::number(8 * r1) + QStringLiteral(" x ") + QString::number(n)
               + QStringLiteral("  总字节数：") + QString::number(r1 * n);
    return (r1 == 0x20 ? QStringLiteral("字幕为32x32点阵,信息内容是：") : QStringLiteral("字幕为48x48点阵,信息内容是："))
           + kCrLf + kCrLf + StaticCodesText(codes);
}

QString Get_JzZm(operation::OperationContext &ctx, quint8 address)
{
    const QString prefix = QStringLiteral("(地址码 ") + QString::number(address) + QStringLiteral(" 的设备)  ");
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open() || !session.write(devlink::ReadStaticGlyphCommand(address)))
        return QString();
    const devlink::TwoPartReply reply = devlink::ReadTwoPartReply(
        ctx.link, 4,
        [](const QByteArray &header) {
            // Only characters send a second part.
            if (quint8(header.at(0)) != 1)
                return 0;
            return (quint8(header.at(2)) << 8) | quint8(header.at(3));
        },
        kGlyphReplyLimitMs);
    // A port fault has been reported already; no device error on top of it.
    if (!session.close())
        return QString();
    if (!reply.header)
        return prefix + kGlyphCommErrorText;
    // A second part is required only for characters with a length above 0. Graphics and empty
    // captions do without it, and value_or then supplies empty codes.
    const bool characters = quint8(reply.header->at(0)) == 1
                            && ((quint8(reply.header->at(2)) << 8) | quint8(reply.header->at(3))) > 0;
    if (characters && !reply.body)
        return prefix + kGlyphCommErrorText;
    return prefix + StaticGlyphText(*reply.header, reply.body.value_or(QByteArray()));
}

TextWindowRequest StaticGlyphWindow(const QString &result)
{
    return {kStaticGlyphTitle, result, 3600, 5600, 5600, 4000};
}

} // namespace devices
