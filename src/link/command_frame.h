#pragma once
// The bytes of every command the devices understand. Nothing else in the
// program assembles a frame.
//
// A frame is 5A 5B, the destination address, the command code, the command's
// header bytes (in commands that take a destination, one of them is the queue
// count N), then the N queue addresses, then the payload. There is no checksum,
// no end mark and no overall length: the receiver knows each command's layout
// (see FrameLayoutFor below).
//
// Each builder returns the bytes of one write. Where a command sends its queue
// addresses as a write of their own, the header builder leaves them out and
// the caller writes QueueBlock(destination) after it. 16-bit values go high
// byte first.

#include "link/destination.h"

#include <QByteArray>
#include <optional>

namespace devlink {

inline constexpr quint8 kFrameStart0 = 0x5A;
inline constexpr quint8 kFrameStart1 = 0x5B;
inline constexpr quint8 kBroadcastAddress = 0xFF;

enum CommandCode : quint8 {
    CmdReadVersion = 0x10,        // version of channel c
    CmdWriteAddress = 0x11,       // address of the single connected device
    CmdReadAddress = 0x12,        // address of channel c
    CmdDisplaySwitch = 0x13,      // display function, or boot display set
    CmdVideoBackground = 0x14,    // video background and outline
    CmdRestartOrDelete = 0x15,    // 05: restart; 06: delete the boot captions
    CmdScanProbe = 0x16,          // answered with the device's address
    CmdSetBaud = 0x17,
    CmdCaptionsSwitch = 0x19,     // captions off or on
    CmdScrollParameters = 0x20,
    CmdScrollText = 0x22,
    CmdStaticText = 0x23,
    CmdTimedClose = 0x24,
    CmdBootScrollText = 0x80,
    CmdPictureTextMessage = 0x81,
    CmdReadCaptionInfo = 0x84,
    CmdStaticPicture = 0x88,
    CmdDiagnostic = 0x89,
    CmdStaticDisplayParameters = 0x8B,
    CmdFontLibrary = 0x90,        // 00: erase the library; 55 09: read the static glyph
    CmdFontBlock = 0x91,
};

// The queue addresses as a write of their own (empty when there is no queue).
QByteArray QueueBlock(const Destination &destination);

// --- Reading back (broadcast unless an address is given) -------------------

// 5A 5B FF 10 c 02: version number of channel c (0 or 1); 1-byte reply.
QByteArray ReadVersionCommand(quint8 channel);
// 5A 5B FF 12 c 00: address of channel c; 1-byte reply.
QByteArray ReadAddressCommand(quint8 channel);
// 5A 5B a 84 FE: caption information of the device at address a.
QByteArray ReadCaptionInfoCommand(quint8 address);
// 5A 5B a 90 55 09: static glyph information of the device at address a.
QByteArray ReadStaticGlyphCommand(quint8 address);
// 5A 5B FF 89 s: diagnostic readout with selector s (0 to 4).
QByteArray DiagnosticCommand(quint8 selector);
// Reply length of the diagnostic readout for selector s; 0 for an unknown one.
int DiagnosticReplyLength(quint8 selector);

// --- Maintenance ------------------------------------------------------------

// 5A 5B FF 11 00 a: writes address a into the single device on the line.
QByteArray WriteAddressCommand(quint8 address);
// 5A 5B FF 17 77 b: every device moves to baud code b (0 = 1200 ... 7 = 115200).
QByteArray BaudCommand(quint8 code);
// 5A 5B FF 15 06 00: every device deletes its boot captions.
QByteArray DeleteBootCaptionsCommand();
// 5A 5B q 16 01 02: probe for address q, answered with q.
QByteArray ScanProbeCommand(quint8 address);
// 5A 5B FF 14 k: video background or outline choice k (0 to 10).
QByteArray VideoBackgroundCommand(quint8 choice);
// 5A 5B FF 90 00: erase the font library; answered with 55 when done.
QByteArray EraseFontLibraryCommand();
// 5A 5B FF 91 k: header of font block k (0 to 50); the 4096 data bytes follow
// as a write of their own and are answered with 55.
QByteArray FontBlockHeader(quint8 block);
inline constexpr int kFontBlockSize = 4096;

// --- Display switches (destination honoured) ----------------------------

// 5A 5B D 13 00 f N + queue, one write: display function f (8 to 17).
QByteArray DisplayFunctionCommand(const Destination &destination, quint8 function);
// 5A 5B D 13 v s N: boot display set s (0 to 3), saved as the power-on
// setting when save is true. Queue as a second write.
QByteArray BootDisplaySetHeader(const Destination &destination, bool save, quint8 set);
// 5A 5B D 19 p N: captions on (p = 1) or off (p = 0). Queue as a second write.
QByteArray CaptionsSwitchHeader(const Destination &destination, bool on);
// 5A 5B D 15 05 N: restart. Queue as a second write.
QByteArray RestartHeader(const Destination &destination);

// --- Scrolling and static captions ------------------------------------------

// Send kinds of a scrolling caption.
inline constexpr quint8 kScrollRefresh = 0x00;
inline constexpr quint8 kScrollAppend = 0x01;

// 5A 5B D 22 N kind + queue.
QByteArray ScrollTextHeader(const Destination &destination, quint8 sendKind);
// Font code (0 large, 1 small) and the byte count of the codes that follow.
QByteArray ScrollTextSizeBlock(quint8 fontCode, quint16 byteCount);

// The scroll parameters as chosen on their panel (list indices).
struct ScrollParameters {
    quint8 repetitionsIndex = 0;    // 0 once ... 19 twenty times, 20-23: 30/40/50/100, 24 endless
    quint16 verticalPosition = 0;   // scan lines
    quint8 brightness = 0;          // 0 brightest to 3 darkest
    quint8 barEffect = 0;           // background bar, 0 to 6
    quint8 barAbove = 0;            // bar height above the text, 0 to 45
    quint8 barBelow = 0;            // bar height below the text, 0 to 45
    quint8 speed = 0;               // 0 fastest, 15 slowest
    quint8 horizontalOffset = 0;    // 0 to 63
    bool store = false;             // the devices keep the values
    quint16 pauseSeconds = 0;       // between scroll cycles
};
// 5A 5B D 20 N + queue.
QByteArray ScrollParametersHeader(const Destination &destination);
// The 13-byte block. The devices count repetitions from 2 and the offset in
// steps of 4, so the list indices are shifted and scaled here.
QByteArray ScrollParametersBlock(const ScrollParameters &parameters);

// The colour byte the devices read brightness (0 brightest to 3 darkest)
// and background (0 to 6) from: 32 x brightness + background.
quint8 ColourByte(int brightness, int background);

// Display options of a static caption.
struct StaticTextOptions {
    quint8 fontCode = 0;            // 0 large, 1 small
    quint8 lineSpacing = 0;         // blank scan lines between text lines
    quint8 horizontalOffset = 0;
    quint16 verticalPosition = 0;   // scan lines
    quint8 brightness = 0;          // 0 brightest to 3 darkest
    quint8 background = 0;          // 0 to 6
    bool storeAsBoot = false;       // also the power-on static message
    quint16 autoCloseSeconds = 0;   // 0: no timed close
};
// 5A 5B D 23 N + 11 option bytes + queue (16 + N bytes); byteCount is the
// length of the static-form codes that follow as the payload.
QByteArray StaticTextHeader(const Destination &destination, const StaticTextOptions &options,
                            quint16 byteCount);

// 5A 5B D 24 N sH sL kind + queue, one write; kind 1 for a scrolling caption,
// 0 for a static one.
QByteArray TimedCloseCommand(const Destination &destination, quint16 seconds, bool scrolling);

// 5A 5B D 80 00 font LH LL N 01 (10 bytes); queue as a second write.
// payloadLength is the size of BootScrollPayload (codes + 4).
QByteArray BootScrollHeader(const Destination &destination, quint8 fontCode,
                            quint16 payloadLength);
// FE 00 nH nL + the n codes.
QByteArray BootScrollPayload(const QByteArray &codes);

// --- Pictures -------------------------------------------------------------

// Where and how the static picture shows. colour is the colour byte
// (32 x brightness + background, or a yellow preset).
struct StaticPlacement {
    quint8 horizontalOffset = 0;
    quint16 verticalPosition = 0;
    quint8 colour = 0;
};
// 5A 5B D 88 then width/8, height, offset, position, colour, 00, N, 00,
// display seconds, then the queue (16 + N bytes). The row-order bitmap of
// widthPixels/8 x height bytes follows as the payload.
QByteArray StaticPictureHeader(const Destination &destination, int widthPixels, quint16 height,
                               const StaticPlacement &placement, quint16 displaySeconds);
// 5A 5B D 8B offset, position, colour, 00, 01, N (11 bytes): moves or
// recolours the picture the devices hold. Queue as a second write.
QByteArray StaticDisplayParametersHeader(const Destination &destination,
                                         const StaticPlacement &placement);

// One picture-text message slot.
struct PictureTextSlot {
    quint8 cellCount = 0;           // cells of 48 x 48 (large) or 32 x 32 (small)
    bool small = false;
    int slotNumber = 1;             // 1 to 30, as the operator counts them
    bool showAtOnce = false;        // the device shows the message once stored
};
// 5A 5B D 81 01 cells size slot-1 show N cells + queue (11 + N bytes).
QByteArray PictureTextHeader(const Destination &destination, const PictureTextSlot &slot);
// The cell-order bitmap, then 01 cells cells A1 F2 and one pair per cell:
// A1 F5 for a message made from a picture, A1 EE for one made from text.
QByteArray PictureTextPayload(const QByteArray &cellBitmap, quint8 cellCount, bool fromPicture);

// --- Reading frames (the device side) --------------------------------------
//
// A frame is read in this order: the 4 bytes up to the code; the first header
// byte (0x90 needs it to tell its header length, and every command has one);
// the rest of the header (headerLength bytes after the code); the N queue
// addresses when queueCountAt is set (N = header[queueCountAt]); then
// payloadPrefix payload bytes, after which PayloadLength tells the whole
// payload's size.

struct FrameLayout {
    int headerLength = 0;           // header bytes after the code, without the queue
    int queueCountAt = -1;          // index of N within those header bytes; -1: no queue
    int payloadPrefix = 0;          // payload bytes needed before its length is known
};

// The layout of a command; nothing for an unknown code.
std::optional<FrameLayout> FrameLayoutFor(quint8 code, quint8 firstHeaderByte);

// The payload's length from the header bytes after the code and the first
// payloadPrefix payload bytes; -1 when they make no sense.
int PayloadLength(quint8 code, const QByteArray &header, const QByteArray &payloadStart);

// The length of the frame at the start of bytes: 0 when more bytes are
// needed, -1 when bytes does not start with a known frame.
int FrameLength(const QByteArray &bytes);

} // namespace devlink
