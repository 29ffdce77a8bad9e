/*
 * Builds the byte strings of the device commands and, in the other direction, works out how long a
 * frame is from its first bytes. A frame is two start bytes, address, code, a header fixed by the
 * code, the queue addresses and then the payload. Some builders append the queue addresses
 * themselves; others put only their count in the header, and the caller adds the addresses and
 * payload in that order. FrameLayoutFor and PayloadLength repeat the builders' byte positions, so
 * a header changed in one place must be changed in the other.
 */
#include "link/command_frame.h"

#include <initializer_list>
#include <iterator>

namespace devlink {

namespace {

QByteArray frame(quint8 address, quint8 code, std::initializer_list<quint8> header)
{
    QByteArray bytes;
    bytes.reserve(4 + int(header.size()));
    bytes.append(char(kFrameStart0));
    bytes.append(char(kFrameStart1));
    bytes.append(char(address));
    bytes.append(char(code));
    for (quint8 b : header)
        bytes.append(char(b));
    return bytes;
}

// Two-byte values go high byte first: 300 is sent as 01 2C.
quint8 high(quint16 value) { return quint8(value >> 8); }
quint8 low(quint16 value) { return quint8(value & 0xFF); }

// Bytes per cell of a picture-text message: 48 x 48 or 32 x 32 dots.
int cellBytes(bool small) { return small ? 32 * 32 / 8 : 48 * 48 / 8; }

// Reads back what high and low wrote. The casts matter where char is signed: without them a byte
// from 80 up would count as negative. The caller must make sure that both bytes are there.
int unsigned16(const QByteArray &bytes, int at)
{
    return quint8(bytes.at(at)) * 256 + quint8(bytes.at(at + 1));
}

} // namespace

// For the headers that carry the queue count but not the addresses: this block has to follow them
// directly, before any payload.
QByteArray QueueBlock(const Destination &destination)
{
    return destination.queueAddresses;
}

QByteArray ReadVersionCommand(quint8 channel)
{
    return frame(kBroadcastAddress, CmdReadVersion, {channel, 0x02});
}

QByteArray ReadAddressCommand(quint8 channel)
{
    return frame(kBroadcastAddress, CmdReadAddress, {channel, 0x00});
}

QByteArray ReadCaptionInfoCommand(quint8 address)
{
    return frame(address, CmdReadCaptionInfo, {0xFE});
}

QByteArray ReadStaticGlyphCommand(quint8 address)
{
    return frame(address, CmdFontLibrary, {0x55, 0x09});
}

QByteArray DiagnosticCommand(quint8 selector)
{
    return frame(kBroadcastAddress, CmdDiagnostic, {selector});
}

int DiagnosticReplyLength(quint8 selector)
{
    // Indexed by selector 0 to 4; a larger selector gives 0, meaning no known reply length.
    static const int lengths[] = {11, 6, 4096, 4096, 1};
    return selector < std::size(lengths) ? lengths[selector] : 0;
}

QByteArray WriteAddressCommand(quint8 address)
{
    return frame(kBroadcastAddress, CmdWriteAddress, {0x00, address});
}

QByteArray BaudCommand(quint8 code)
{
    return frame(kBroadcastAddress, CmdSetBaud, {0x77, code});
}

QByteArray DeleteBootCaptionsCommand()
{
    return frame(kBroadcastAddress, CmdRestartOrDelete, {0x06, 0x00});
}

QByteArray ScanProbeCommand(quint8 address)
{
    return frame(address, CmdScanProbe, {0x01, 0x02});
}

QByteArray VideoBackgroundCommand(quint8 choice)
{
    return frame(kBroadcastAddress, CmdVideoBackground, {choice});
}

QByteArray EraseFontLibraryCommand()
{
    return frame(kBroadcastAddress, CmdFontLibrary, {0x00});
}

QByteArray FontBlockHeader(quint8 block)
{
    return frame(kBroadcastAddress, CmdFontBlock, {block});
}

QByteArray DisplayFunctionCommand(const Destination &d, quint8 function)
{
    return frame(d.address, CmdDisplaySwitch, {0x00, function, d.queueCount()})
           + d.queueAddresses;
}

// Same code and header shape as DisplayFunctionCommand, but with the save flag in the first byte
// and without the queue addresses.
QByteArray BootDisplaySetHeader(const Destination &d, bool save, quint8 set)
{
    return frame(d.address, CmdDisplaySwitch, {quint8(save ? 1 : 0), set, d.queueCount()});
}

QByteArray CaptionsSwitchHeader(const Destination &d, bool on)
{
    return frame(d.address, CmdCaptionsSwitch, {quint8(on ? 1 : 0), d.queueCount()});
}

QByteArray RestartHeader(const Destination &d)
{
    return frame(d.address, CmdRestartOrDelete, {0x05, d.queueCount()});
}

// The header holds no text length. ScrollTextSizeBlock has to come right after the addresses,
// since the length of the text is read from there.
QByteArray ScrollTextHeader(const Destination &d, quint8 sendKind)
{
    return frame(d.address, CmdScrollText, {d.queueCount(), sendKind}) + d.queueAddresses;
}

QByteArray ScrollTextSizeBlock(quint8 fontCode, quint16 byteCount)
{
    QByteArray block;
    block.append(char(fontCode));
    block.append(char(high(byteCount)));
    block.append(char(low(byteCount)));
    return block;
}

QByteArray ScrollParametersHeader(const Destination &d)
{
    return frame(d.address, CmdScrollParameters, {d.queueCount()}) + d.queueAddresses;
}

// Always 13 bytes, the number PayloadLength returns for this code. The offset is sent times 4 in
// one byte, so 63 goes out as 252 and 64 would wrap to 0.
QByteArray ScrollParametersBlock(const ScrollParameters &p)
{
    const quint8 bytes[] = {
        quint8(p.repetitionsIndex + 2),
        high(p.verticalPosition),
        low(p.verticalPosition),
        p.brightness,
        p.barEffect,
        p.barAbove,
        p.barBelow,
        p.speed,
        quint8(p.horizontalOffset * 4),
        0x00,
        quint8(p.store ? 1 : 0),
        high(p.pauseSeconds),
        low(p.pauseSeconds),
    };
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

// Brightness takes the top three bits and background the lower five: 3 and 5 give 101. The two
// stay apart only with brightness 0 to 7 and background 0 to 31.
quint8 ColourByte(int brightness, int background)
{
    return quint8(brightness * 32 + background);
}

// The text length sits in header bytes 7 and 8, where PayloadLength looks for it; a field put in
// before them moves it.
QByteArray StaticTextHeader(const Destination &d, const StaticTextOptions &o, quint16 byteCount)
{
    return frame(d.address, CmdStaticText,
                 {d.queueCount(), o.fontCode, o.lineSpacing, o.horizontalOffset,
                  high(o.verticalPosition), low(o.verticalPosition),
                  ColourByte(o.brightness, o.background), high(byteCount), low(byteCount),
                  quint8(o.storeAsBoot ? 1 : 0), high(o.autoCloseSeconds),
                  low(o.autoCloseSeconds)})
           + d.queueAddresses;
}

QByteArray TimedCloseCommand(const Destination &d, quint16 seconds, bool scrolling)
{
    return frame(d.address, CmdTimedClose,
                 {d.queueCount(), high(seconds), low(seconds), quint8(scrolling ? 1 : 0)})
           + d.queueAddresses;
}

// payloadLength covers the whole of BootScrollPayload, including its four leading bytes, because a
// frame's end is computed from it.
QByteArray BootScrollHeader(const Destination &d, quint8 fontCode, quint16 payloadLength)
{
    return frame(d.address, CmdBootScrollText,
                 {0x00, fontCode, high(payloadLength), low(payloadLength), d.queueCount(), 0x01});
}

QByteArray BootScrollPayload(const QByteArray &codes)
{
    // The inner length counts the codes alone, without the four bytes before them: 20 codes give n
    // = 20 and a payload of 24. Above 65535 it would wrap.
    const quint16 n = quint16(codes.size());
    QByteArray payload;
    payload.reserve(4 + codes.size());
    payload.append(char(0xFE));
    payload.append(char(0x00));
    payload.append(char(high(n)));
    payload.append(char(low(n)));
    payload.append(codes);
    return payload;
}

// The width is sent in bytes of eight dots, and a rest is dropped. 384 dots by 32 rows give 48 and
// a payload of 48 * 32 = 1536 bytes.
QByteArray StaticPictureHeader(const Destination &d, int widthPixels, quint16 height,
                               const StaticPlacement &p, quint16 displaySeconds)
{
    return frame(d.address, CmdStaticPicture,
                 {quint8(widthPixels / 8), high(height), low(height), p.horizontalOffset,
                  high(p.verticalPosition), low(p.verticalPosition), p.colour, 0x00,
                  d.queueCount(), 0x00, high(displaySeconds), low(displaySeconds)})
           + d.queueAddresses;
}

QByteArray StaticDisplayParametersHeader(const Destination &d, const StaticPlacement &p)
{
    return frame(d.address, CmdStaticDisplayParameters,
                 {p.horizontalOffset, high(p.verticalPosition), low(p.verticalPosition), p.colour,
                  0x00, 0x01, d.queueCount()});
}

QByteArray PictureTextHeader(const Destination &d, const PictureTextSlot &s)
{
    // Slots count from 1 here and from 0 in the frame, so slot 1 is sent as 0 and slot 0 would
    // wrap to 255.
    return frame(d.address, CmdPictureTextMessage,
                 {0x01, s.cellCount, quint8(s.small ? 1 : 0), quint8(s.slotNumber - 1),
                  quint8(s.showAtOnce ? 1 : 0), d.queueCount(), s.cellCount})
           + d.queueAddresses;
}

// The bitmap must already hold full cells, as its size is not checked here. Four small cells make
// 4 * 128 bytes of bitmap, 5 fixed bytes and 4 marks of 2, 525 in all, which is the sum
// PayloadLength expects.
QByteArray PictureTextPayload(const QByteArray &cellBitmap, quint8 cellCount, bool fromPicture)
{
    QByteArray payload = cellBitmap;
    payload.append(char(0x01));
    payload.append(char(cellCount));
    payload.append(char(cellCount));
    payload.append(QByteArray("\xA1\xF2", 2));   // the devices show it as ◎
    // One mark per cell: □ for a picture, ☆ for text.
    const QByteArray mark = fromPicture ? QByteArray("\xA1\xF5", 2) : QByteArray("\xA1\xEE", 2);
    for (int i = 0; i < cellCount; ++i)
        payload.append(mark);
    return payload;
}

// The three numbers are the header length, the position of the queue count within the header (-1
// for a command without a queue), and how many payload bytes are needed before the payload length
// can be told. An unknown code gives nullopt. The first header byte matters for the font library
// code only.
std::optional<FrameLayout> FrameLayoutFor(quint8 code, quint8 firstHeaderByte)
{
    switch (code) {
    case CmdReadVersion:
    case CmdWriteAddress:
    case CmdReadAddress:
    case CmdScanProbe:
    case CmdSetBaud:
        return FrameLayout{2, -1, 0};
    case CmdDisplaySwitch:
        return FrameLayout{3, 2, 0};
    case CmdVideoBackground:
    case CmdReadCaptionInfo:
    case CmdDiagnostic:
    case CmdFontBlock:
        return FrameLayout{1, -1, 0};
    case CmdRestartOrDelete:   // 05 N, or 06 00 whose 00 reads as an empty queue
    case CmdCaptionsSwitch:
        return FrameLayout{2, 1, 0};
    case CmdScrollParameters:
        return FrameLayout{1, 0, 0};
    case CmdScrollText:        // the size block heads the payload
        return FrameLayout{2, 0, 3};
    case CmdStaticText:
        return FrameLayout{12, 0, 0};
    case CmdTimedClose:
        return FrameLayout{4, 0, 0};
    case CmdBootScrollText:
        return FrameLayout{6, 4, 0};
    case CmdPictureTextMessage:
        return FrameLayout{7, 5, 0};
    case CmdStaticPicture:
        return FrameLayout{12, 8, 0};
    case CmdStaticDisplayParameters:
        return FrameLayout{7, 6, 0};
    case CmdFontLibrary:       // 55 09 reads the glyph, 00 erases
        return FrameLayout{firstHeaderByte == 0x55 ? 2 : 1, -1, 0};
    default:
        return std::nullopt;
    }
}

// Returns -1 if the length cannot be told, and 0 for a command that ends after its header and
// queue addresses.
int PayloadLength(quint8 code, const QByteArray &header, const QByteArray &payloadStart)
{
    const auto layout = FrameLayoutFor(code, header.isEmpty() ? 0 : quint8(header.at(0)));
    if (!layout || header.size() < layout->headerLength
        || payloadStart.size() < layout->payloadPrefix)
        return -1;
    switch (code) {
    case CmdScrollParameters:
        return 13;
    case CmdScrollText:
        return 3 + unsigned16(payloadStart, 1);
    case CmdStaticText:
        return unsigned16(header, 7);
    case CmdBootScrollText:
        return unsigned16(header, 2);
    case CmdPictureTextMessage: {
        const int cells = quint8(header.at(1));
        const quint8 size = quint8(header.at(2));
        // The size flag is 0 or 1; with another value the bytes per cell are unknown, so the frame
        // is refused.
        if (size > 1)
            return -1;
        return cells * cellBytes(size == 1) + 5 + 2 * cells;
    }
    case CmdStaticPicture:
        return quint8(header.at(0)) * unsigned16(header, 1);
    case CmdFontBlock:
        return kFontBlockSize;
    default:
        return 0;
    }
}

// Returns the full length once the whole frame is there, 0 while more bytes are needed, and -1 if
// the bytes cannot be a frame. Bytes beyond the first frame are not looked at, so it can be called
// on a growing buffer.
int FrameLength(const QByteArray &bytes)
{
    const int available = int(bytes.size());
    if (available >= 1 && quint8(bytes.at(0)) != kFrameStart0)
        return -1;
    if (available >= 2 && quint8(bytes.at(1)) != kFrameStart1)
        return -1;
    // The fifth byte is the first of the header, and the layout can depend on it, so nothing is
    // decided before it has come.
    if (available < 5)
        return 0;
    const quint8 code = quint8(bytes.at(3));
    const auto layout = FrameLayoutFor(code, quint8(bytes.at(4)));
    if (!layout)
        return -1;
    int at = 4 + layout->headerLength;
    if (available < at)
        return 0;
    const QByteArray header = bytes.mid(4, layout->headerLength);
    // Each queue address is one byte: a restart frame for three of them is 4 + 2 + 3 = 9 bytes
    // long.
    if (layout->queueCountAt >= 0)
        at += quint8(header.at(layout->queueCountAt));
    // Only scroll text waits here, for the three bytes of its size block; the other layouts have a
    // prefix of 0.
    if (available < at + layout->payloadPrefix)
        return 0;
    const int payload = PayloadLength(code, header, bytes.mid(at, layout->payloadPrefix));
    if (payload < 0)
        return -1;
    return available < at + payload ? 0 : at + payload;
}

} // namespace devlink
