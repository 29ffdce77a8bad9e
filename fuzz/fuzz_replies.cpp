// Replies from the devices, through the real link on a scripted port: the
// two-part reader, caption information, the static glyph and the parameter
// readback, then the text made of the reply bytes. The first input byte
// chooses the reader; the rest are the reply, in pieces, each piece after a
// pause the input gives.

#include "fuzz_support.h"
#include "support/fakes.h"

#include "devices/caption_info.h"
#include "devices/readback.h"
#include "link/command_frame.h"
#include "link/destination.h"
#include "link/device_link.h"
#include "link/port_names.h"
#include "link/two_part_reply.h"
#include "operation/operation_context.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QList>

using fuzzing::Bytes;

namespace {

struct Arrival {
    int afterMs;
    QByteArray bytes;
};

// Everything the operations need, on a fake clock; every port made plays the
// arrivals from the moment it is made.
struct Rig {
    // The lambda keeps a pointer to this Rig and its own copy of the arrivals, so a Rig must stay
    // where it was built.
    explicit Rig(const QList<Arrival> &arrivals)
    {
        ports.setup = [this, arrivals](testing::FakeSerialPort &port) {
            // Pauses add up: 20, 0 and 40 ms give replies 20, 20 and 60 ms after the port is made.
            qint64 at = clock.nowMs();
            for (const Arrival &a : arrivals) {
                at += a.afterMs;
                port.scheduleReply(at, a.bytes);
            }
        };
        link.setPortNumber(1);
    }
    // Members are built in this order: ports and prompts take the clock, link takes ports, and ctx
    // takes the others, so it comes last.
    testing::FakeClock clock;
    testing::FakePortFactory ports{clock};
    testing::ScriptedDialogs dialogs;
    testing::RecordingPrompts prompts{clock};
    settings::SettingsStore settings{QDir(fuzzing::Folder::Fresh()).filePath(QStringLiteral("savefiles"))};
    devlink::DeviceLink link{ports, clock, [](int com) { return QStringLiteral("/dev/fake%1").arg(com); }};
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts};
};

QList<Arrival> arrivals(FuzzedDataProvider &in)
{
    QList<Arrival> out;
    // Each round takes a byte for the pause, so the loop ends; if that was the last byte, the
    // piece is empty. Pauses run from 0 to 1020 ms in steps of 4, so they fall on both sides of
    // the 500 ms used in twoPart.
    while (in.remaining_bytes() > 0 && out.size() < 8) {
        const int after = in.ConsumeIntegral<quint8>() * 4;
        out.append({after, Bytes(in, 300)});
    }
    return out;
}

QByteArray joined(const QList<Arrival> &list)
{
    QByteArray all;
    for (const Arrival &a : list)
        all += a.bytes;
    return all;
}

// The whole reply came in pieces each within limitMs of the bytes before
// (an empty piece is no sign of life).
bool inTime(const QList<Arrival> &list, int limitMs)
{
    int quiet = 0;
    for (const Arrival &a : list) {
        // Silence adds up over empty pieces: with a limit of 500, an empty piece after 300 ms and
        // bytes 200 ms later make 500, which is too late. An empty piece trailing a complete reply
        // can also give false; that merely skips a check.
        quiet += a.afterMs;
        if (quiet >= limitMs)
            return false;
        if (!a.bytes.isEmpty())
            quiet = 0;
    }
    return true;
}

QString describe(const QList<Arrival> &list)
{
    QStringList parts;
    for (const Arrival &a : list)
        parts << QStringLiteral("+%1 ms: %2").arg(a.afterMs).arg(QString::fromLatin1(a.bytes.toHex(' ')));
    return parts.join(QStringLiteral(", "));
}

// The cast keeps a byte of FF at 255 instead of -1. The header must hold at least one byte.
int lastByte(const QByteArray &header)
{
    return quint8(header.at(header.size() - 1));
}

void twoPart(FuzzedDataProvider &in)
{
    const int headerCount = in.ConsumeIntegralInRange(1, 4);
    const QList<Arrival> list = arrivals(in);
    Rig rig(list);
    FUZZ_CHECK(rig.link.OpenPortIfClosed() == 0);
    const devlink::TwoPartReply reply = devlink::ReadTwoPartReply(rig.link, headerCount, lastByte, 500);
    const QByteArray all = joined(list);
    if (reply.header) {
        FUZZ_CHECK(*reply.header == all.left(headerCount));
    }
    if (reply.body) {
        // A body needs a header that announced at least one byte. After the two header bytes 01 03
        // it must be bytes 2 to 4 of the reply.
        FUZZ_CHECK(reply.header && lastByte(*reply.header) > 0);
        FUZZ_CHECK(*reply.body == all.mid(headerCount, lastByte(*reply.header)));
    }
    // A reply of exactly the announced length, in time, is read whole.
    if (all.size() >= headerCount && all.size() == headerCount + lastByte(all.left(headerCount))
        && lastByte(all.left(headerCount)) > 0 && inTime(list, 500))
        FUZZ_CHECK(reply.header && reply.body, describe(list));
    // This is asked after a short, late or overlong reply too, so that leftovers cannot be taken
    // for the answer to a later command.
    FUZZ_CHECK(rig.link.bytesAvailable() == 0);
}

void captionInfo(FuzzedDataProvider &in)
{
    const QString addressText = fuzzing::GbkText(in, 6);
    const QList<Arrival> list = arrivals(in);
    Rig rig(list);
    const devices::CaptionInfoResult result = devices::ReadCaptionInfo(rig.ctx, addressText);
    const std::optional<int> address = devlink::AddressBoxValue(addressText);
    if (!address || *address == devlink::kBroadcastAddress) {
        FUZZ_CHECK(!result.shown && rig.dialogs.messages.size() == 1 && rig.ports.created.isEmpty());
        return;
    }
    const QByteArray all = joined(list);
    // The first two bytes are the length, high byte first: 01 02 gives 258. With fewer than three
    // bytes there is no header, and -1 keeps whole false.
    const int length = all.size() >= 3 ? ((quint8(all.at(0)) << 8) | quint8(all.at(1))) : -1;
    const bool whole = length >= 0 && all.size() == 3 + length + devices::kCaptionInfoParameterBytes
                       && inTime(list, devices::kCaptionInfoReplyLimitMs);
    if (result.shown) {
        FUZZ_CHECK(!result.hideWindow && rig.dialogs.messages.isEmpty());
        FUZZ_CHECK(result.window.title == devices::kCaptionInfoTitle);
        FUZZ_CHECK(result.window.text
                   == devices::CaptionInfoText(addressText, all.left(3), all.mid(3, length + 39)));
    } else if (rig.dialogs.messages.size() == 1) {
        FUZZ_CHECK(result.hideWindow);
        const QString text = rig.dialogs.messages.first().text;
        FUZZ_CHECK(text == devices::kNoHeaderText || text == devices::kNoBodyText, text);
    }
    // Checked in this direction only: a whole reply must be shown, but a reply with surplus bytes
    // may be shown as well.
    if (whole)
        FUZZ_CHECK(result.shown);
}

void staticGlyph(FuzzedDataProvider &in)
{
    const quint8 address = in.ConsumeIntegral<quint8>();
    const QList<Arrival> list = arrivals(in);
    Rig rig(list);
    const QString result = devices::Get_JzZm(rig.ctx, address);
    const QString prefix = QStringLiteral("(地址码 ") + QString::number(address) + QStringLiteral(" 的设备)  ");
    FUZZ_CHECK(result.startsWith(prefix), result);
    const QByteArray all = joined(list);
    // Four bytes such as 01 05 00 00, in time and with nothing after them, mean that there is no
    // static caption; the first two may be anything.
    if (all.size() == 4 && inTime(list, devices::kGlyphReplyLimitMs) && all.mid(2, 2) == QByteArray(2, 0))
        FUZZ_CHECK(result == prefix + devices::kNoStaticCaptionText, result);
    FUZZ_CHECK(!rig.link.isOpen());
}

void readback(FuzzedDataProvider &in)
{
    const int channel = in.ConsumeIntegralInRange(0, 1);
    const QList<Arrival> list = arrivals(in);
    Rig rig(list);
    // A known rate to start from, so that the check after a failed readback can tell whether
    // another rate was left on the link.
    rig.link.setBaudRate(9600);
    const devices::ChannelReadback r = devices::ReadChannel(rig.ctx, channel);
    if (r.found) {
        FUZZ_CHECK(r.baudIndex >= 0 && r.baudIndex <= 7);
        FUZZ_CHECK(rig.link.baudRate() == devlink::BaudRateForIndex(r.baudIndex));
        FUZZ_CHECK(rig.settings.ReadSetting(QStringLiteral("BTL")) == QString::number(r.baudIndex));
        FUZZ_CHECK(r.text.endsWith(QStringLiteral("、  地址码") + QString::number(r.address)
                                   + QStringLiteral(" (十进制)")),
                   r.text);
        FUZZ_CHECK(r.addressAnswered);
    } else {
        FUZZ_CHECK(rig.link.baudRate() == 9600);
        FUZZ_CHECK(r.text == devices::kChannelFailedText);
    }
    FUZZ_CHECK(!rig.link.isOpen());
}

void replyTexts(FuzzedDataProvider &in)
{
    const QByteArray header = Bytes(in, 4).leftJustified(4, '\0', true);
    const QByteArray codes = fuzzing::RemainingBytes(in);
    // Caption information: the body is as long as the header says.
    const int length = (quint8(header.at(0)) << 8) | quint8(header.at(1));
    // Zeros fill a short body and a long one is cut, so its size matches the header: 00 05 gives 5
    // bytes plus the parameter bytes.
    const QByteArray body = codes.leftJustified(length + devices::kCaptionInfoParameterBytes, '\0', true);
    const QString info = devices::CaptionInfoText(QStringLiteral("5"), header.left(3), body);
    FUZZ_CHECK(info.startsWith(QStringLiteral("          以下是地址码为 5 的字幕信息\r\n\r\n")));
    FUZZ_CHECK(info.contains(QStringLiteral("滚动字符总数：")));

    // Static characters: FF is a line break wherever the codes before it end.
    const QString text = devices::StaticCodesText(codes);
    // After an odd count the FF could be taken as the second half of a pair, and an FF already
    // present could shift the pairing, so only even runs without FF are compared.
    if (codes.size() % 2 == 0 && !codes.contains(char(0xFF)))
        FUZZ_CHECK(devices::StaticCodesText(codes + char(0xFF)) == text + QStringLiteral("\r\n"));
    const QString glyph = devices::StaticGlyphText(header, codes);
    if (quint8(header.at(0)) == 1 && header.mid(2, 2) != QByteArray(2, 0))
        FUZZ_CHECK(glyph.endsWith(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // FuzzedDataProvider takes integers from the end of the input and strings from its front, so
    // the last byte makes this choice: 7 gives 7 % 5 = 2, the static glyph. An empty input gives
    // 0.
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: twoPart(in); break;
    case 1: captionInfo(in); break;
    case 2: staticGlyph(in); break;
    case 3: readback(in); break;
    default: replyTexts(in); break;
    }
    return 0;
}
