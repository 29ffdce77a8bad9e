/*
 * Simulates one device: it takes decoded frames, changes the state it holds and returns the
 * replies, if there are any. The caller asks accepts first and then calls handle, and every reply
 * passes through answer, where the configured faults are applied. Captions exist as what shows now
 * and what is kept for boot; powerOn copies the second over the first. There is no timer: closing
 * times are absolute milliseconds, compared with nowMs when someone asks.
 */
#include "sim/device_engine.h"

#include "link/command_frame.h"
#include "sim/frame_decoder.h"

namespace sim {

namespace {

// Keeps the low byte of each value, so state held as int can be listed directly.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(quint8(v)));
    return out;
}

// High byte first: 300 goes out as 01 2C.
void putWord(QByteArray &out, int value)
{
    out.append(char(quint8((value >> 8) & 0xFF)));
    out.append(char(quint8(value & 0xFF)));
}

// Lines and the longest line (in characters) of static text codes.
void measureStaticText(const QByteArray &codes, int *lines, int *longest)
{
    *lines = 1;
    *longest = 0;
    int current = 0;
    for (int i = 0; i < codes.size();) {
        // A line break is one byte and a character two, so FF counts as a break only where a code
        // starts. B0 A1 FF B0 A1 B0 A2 gives two lines, the longest of two characters. Empty codes
        // give one line of length 0.
        if (quint8(codes.at(i)) == 0xFF) {
            ++*lines;
            *longest = qMax(*longest, current);
            current = 0;
            ++i;
        } else {
            ++current;
            i += 2;
        }
    }
    *longest = qMax(*longest, current);
}

} // namespace

int StaticCaption::widthDots() const
{
    // Picture width is held in bytes of eight dots.
    if (kind == Picture)
        return widthBytes * 8;
    if (kind != Text)
        return 0;
    int lines = 0, longest = 0;
    measureStaticText(codes, &lines, &longest);
    // Size 0 has 48-dot characters and size 1 has 32: five characters are 240 or 160 dots wide.
    return longest * (size == 0 ? 48 : 32);
}

int StaticCaption::heightDots() const
{
    if (kind == Picture)
        return height;
    if (kind != Text)
        return 0;
    int lines = 0, longest = 0;
    measureStaticText(codes, &lines, &longest);
    // Spacing counts only between lines: three lines of size 1 with spacing 5 are 96 + 10 = 106
    // dots high.
    return lines * (size == 0 ? 48 : 32) + spacing * (lines - 1);
}

// Bit 0 of displaySet is the scrolling caption. A negative closing time means no limit; otherwise
// the caption is gone from that very millisecond on.
bool DeviceState::scrollShown(qint64 nowMs) const
{
    return captionsOn && (displaySet & 1) && !caption.isEmpty()
        && (caption.closeAtMs < 0 || nowMs < caption.closeAtMs);
}

// Bit 1 of displaySet is the static caption; closing works as for the scrolling one.
bool DeviceState::staticShown(qint64 nowMs) const
{
    return captionsOn && (displaySet & 2) && still.kind != StaticCaption::None
        && (still.closeAtMs < 0 || nowMs < still.closeAtMs);
}

DeviceEngine::DeviceEngine(const DeviceConfig &config) : config_(config)
{
    state_.address = config.address;
    state_.channel = config.channel;
    state_.version = config.version;
    state_.baudCode = config.baudCode;
    // Filled with FF, the same content an erase command leaves.
    state_.fontLibrary = QByteArray(kFontBlocks * kFontBlockBytes, char(0xFF));
    // Lets a restart before any stored parameters come back to the defaults.
    state_.storedScroll = state_.scroll;
}

// Worked out from the code at each call, so a baud command counts from the next frame on.
int DeviceEngine::baud() const
{
    return baudForCode(state_.baudCode);
}

bool DeviceEngine::accepts(const Frame &f) const
{
    if (f.address == state_.address)
        return true;
    if (f.address != devlink::kBroadcastAddress)
        return false;
    // A broadcast with an empty queue is for every device; otherwise only the addresses listed in
    // the queue take it.
    return f.queue.isEmpty() || f.queue.contains(char(state_.address));
}

// Goes back to the boot state. Address, baud code, font library, picture slots and video settings
// are left alone, so they survive a restart.
void DeviceEngine::powerOn(qint64 nowMs)
{
    state_.scroll = state_.storedScroll;
    state_.displaySet = state_.bootDisplaySet;
    state_.captionsOn = true;
    state_.pauseEnabled = true;
    state_.caption = ScrollCaption{};
    state_.caption.codes = state_.bootCodes;
    state_.caption.size = state_.bootSize;
    state_.caption.startedMs = nowMs;
    state_.still = state_.bootStill;
    state_.still.shownMs = nowMs;
    // Zero seconds means the caption stays. With 10 seconds at time 5000 it closes at 15000. The
    // time is worked out anew here because the boot copy holds the one from when it was sent.
    state_.still.closeAtMs = state_.still.seconds > 0 ? nowMs + state_.still.seconds * 1000LL : -1;
    ++state_.restarts;
}

// Applies the faults to a finished reply list. The command has already changed the state by then,
// so a silent device still obeys.
QList<Reply> DeviceEngine::answer(QList<Reply> replies) const
{
    if (config_.faults.silent)
        return {};
    for (int i = 0; i < replies.size(); ++i) {
        replies[i].from = state_.address;
        replies[i].delayMs += config_.faults.lateMs;
        // Only the first byte of the first reply is altered; FF wraps to 00.
        if (i == 0 && config_.faults.wrongValue && !replies[i].bytes.isEmpty())
            replies[i].bytes[0] = char(quint8(replies[i].bytes.at(0)) + 1);
        // Surplus bytes follow the last reply only, so a two-part answer keeps its first part at
        // the right length.
        if (i == replies.size() - 1 && config_.faults.extraBytes > 0)
            replies[i].bytes.append(QByteArray(config_.faults.extraBytes, char(0xEE)));
    }
    return replies;
}

// Three bytes: the length of the codes in bytes, high byte first, then the size. The reader learns
// from it how long the body's text is.
QByteArray DeviceEngine::captionInfoHeader() const
{
    QByteArray out;
    putWord(out, int(state_.caption.codes.size()));
    out.append(char(quint8(state_.caption.size)));
    return out;
}

// The caption codes come first, then 39 parameter bytes read by position. A field added or dropped
// in the middle would shift all that follow.
QByteArray DeviceEngine::captionInfoBody(qint64 nowMs) const
{
    const DeviceState &s = state_;
    QByteArray out = s.caption.codes;
    QByteArray p;
    p.append(char(s.scroll.repetitions));                 // P0
    putWord(p, s.scroll.vpos);                             // P1, P2
    p.append(char(s.scroll.brightness));                   // P3
    p.append(char(s.scroll.background));                   // P4
    p.append(char(s.scroll.barUpper));                     // P5
    p.append(char(s.scroll.barLower));                     // P6
    // Reports 0 while captions are switched off, although displaySet keeps its bits for when they
    // come back.
    p.append(char(quint8(s.captionsOn ? s.displaySet : 0)));   // P7
    p.append(char(s.scroll.speed));                        // P8
    p.append(char(s.scroll.hoffset));                      // P9
    p.append(char(quint8(s.baudCode)));                    // P10
    p.append(char(quint8(s.video)));                       // P11
    p.append(char(s.outline ? 1 : 0));                     // P12
    putWord(p, s.scroll.pauseSeconds);                     // P13, P14
    p.append(char(s.address));                             // P15
    p.append(char(quint8(s.channel)));                     // P16
    p.append(char(s.version));                             // P17
    p.append(char(s.scrollShown(nowMs) ? 1 : 0));          // P18
    putWord(p, s.bootStill.seconds);                       // P19, P20
    p.append(QByteArray(7, '\0'));                         // P21 .. P27
    // Back from dots to bytes: five size 0 characters are 240 dots, reported as 30.
    p.append(char(quint8(s.still.widthDots() / 8)));       // P28
    putWord(p, s.still.heightDots());                      // P29, P30
    p.append(char(quint8(s.still.hoffset)));               // P31
    putWord(p, s.still.vpos);                              // P32, P33
    // Bit 7: no brightness to report (nothing static is held).
    p.append(char(s.still.kind == StaticCaption::None ? quint8(0x86) : s.still.colour));   // P34
    p.append(QByteArray(3, '\0'));                         // P35 .. P37
    p.append(char(s.pauseEnabled ? 1 : 0));                // P38
    Q_ASSERT(p.size() == 39);
    return out + p;
}

// Carries out one frame that accepts has let through. Cases that break, and those that return an
// empty list, send no reply.
QList<Reply> DeviceEngine::handle(const Frame &f, qint64 nowMs)
{
    DeviceState &s = state_;
    ++s.framesHeard;
    const QByteArray payload = f.payload();
    switch (f.code) {
    case devlink::CmdReadVersion:
        // Only a device on the asked channel answers, so one broadcast can single out a channel.
        if (f.at(4) == s.channel)
            return answer({Reply{bytes({s.version})}});
        return {};
    case devlink::CmdReadAddress:
        if (f.at(4) == s.channel)
            return answer({Reply{bytes({s.address})}});
        return {};
    case devlink::CmdWriteAddress:
        // The address is built from a group number and the device's own channel: 10 on channel 2
        // gives 42. No reply is sent, and the next frame has to use the new address.
        if (f.at(4) == 0x00 && f.at(5) <= 62)
            s.address = quint8(f.at(5) * 4 + s.channel);
        return {};
    case devlink::CmdDisplaySwitch: {
        const int flag = f.at(4), sel = f.at(5);
        // Values 0 to 3 replace both display bits at once; the flag also keeps them for the next
        // restart. The larger codes below change single bits and leave the boot set alone.
        if (sel <= 3) {
            s.displaySet = sel;
            if (flag)
                s.bootDisplaySet = sel;
            break;
        }
        switch (sel) {
        case 8: s.pauseEnabled = false; break;
        // Stops the pause without touching what is displayed, unlike code 9, which also takes the
        // scrolling caption off.
        case 9: s.displaySet &= ~1; s.pauseEnabled = false; break;
        case 10: s.displaySet |= 1; s.pauseEnabled = true; break;
        case 12: s.displaySet &= ~2; break;
        case 13: s.displaySet |= 2; break;
        case 16: s.displaySet |= 1; break;
        case 17: s.scroll.repetitions = 26; s.caption.startedMs = nowMs; break;
        default: break;
        }
        break;
    }
    case devlink::CmdVideoBackground:
        // One byte serves two settings: 0 to 8 set the video value, 9 and 10 switch the outline
        // off and on.
        if (f.at(4) <= 8)
            s.video = f.at(4);
        else if (f.at(4) == 9)
            s.outline = false;
        else if (f.at(4) == 10)
            s.outline = true;
        break;
    case devlink::CmdRestartOrDelete:
        if (f.at(4) == 0x05) {
            powerOn(nowMs);
        } else if (f.at(4) == 0x06) {
            // Clears only the boot captions. What shows now stays until a restart copies the empty
            // ones over it.
            s.bootCodes.clear();
            s.bootSize = 0;
            s.bootStill = StaticCaption{};
        }
        break;
    case devlink::CmdScanProbe:
        return answer({Reply{bytes({s.address})}});
    case devlink::CmdSetBaud:
        // The bus asks for the speed frame by frame, so later frames at the old speed no longer
        // reach this device.
        if (f.at(4) == 0x77 && f.at(5) <= 7)
            s.baudCode = f.at(5);
        break;
    case devlink::CmdCaptionsSwitch:
        s.captionsOn = f.at(4) != 0;
        break;
    case devlink::CmdScrollParameters: {
        const auto p = [&](int i) { return quint8(payload.at(i)); };
        ScrollParams sp;
        sp.repetitions = p(0);
        sp.vpos = (p(1) << 8) | p(2);
        sp.brightness = p(3);
        sp.background = p(4);
        sp.barUpper = p(5);
        sp.barLower = p(6);
        sp.speed = p(7);
        sp.hoffset = p(8);
        // High byte first: 01 2C is 300 seconds.
        sp.pauseSeconds = (p(11) << 8) | p(12);
        s.scroll = sp;
        // With this flag the parameters also survive a restart; without it they last until the
        // next one.
        if (p(10))
            s.storedScroll = sp;
        s.caption.startedMs = nowMs;   // the new pass count starts now
        break;
    }
    case devlink::CmdScrollText: {
        const QByteArray codes = payload.mid(3);
        // A caption past its closing time counts as gone, so an append then starts a new one.
        const bool closed = s.caption.closeAtMs >= 0 && nowMs >= s.caption.closeAtMs;
        // Appending needs text to append to: a caption shown from a picture slot has slot 0 or
        // higher and is replaced.
        const bool append = f.at(5) == devlink::kScrollAppend && s.caption.slot < 0 && !closed;
        if (!append) {
            s.caption = ScrollCaption{};
            s.caption.startedMs = nowMs;
        }
        s.caption.codes += codes;
        s.caption.size = quint8(payload.at(0)) ? 1 : 0;
        s.caption.slot = -1;
        break;
    }
    case devlink::CmdStaticText: {
        StaticCaption c;
        c.kind = StaticCaption::Text;
        c.codes = payload;
        // Any value but zero counts as size 1, since only two sizes exist.
        c.size = f.at(5) ? 1 : 0;
        c.spacing = f.at(6);
        c.hoffset = f.at(7);
        c.vpos = f.word(8);
        c.colour = f.at(10);
        c.seconds = f.word(14);
        c.shownMs = nowMs;
        c.closeAtMs = c.seconds > 0 ? nowMs + c.seconds * 1000LL : -1;
        s.still = c;
        // The boot copy is taken only with the flag set, so an ordinary text leaves the earlier
        // boot caption in place.
        if (f.at(13))
            s.bootStill = c;
        break;
    }
    case devlink::CmdTimedClose: {
        const int seconds = f.word(5);
        // Zero seconds removes a limit set earlier, as -1 means no closing time.
        const qint64 at = seconds > 0 ? nowMs + seconds * 1000LL : -1;
        if (f.at(7))
            s.caption.closeAtMs = at;
        else
            s.still.closeAtMs = at;
        break;
    }
    case devlink::CmdBootScrollText: {
        // The length stands in payload bytes 2 and 3, high byte first. A payload shorter than four
        // bytes gives length 0 and so clears the boot text.
        const int n = payload.size() >= 4 ? ((quint8(payload.at(2)) << 8) | quint8(payload.at(3))) : 0;
        s.bootCodes = payload.mid(4, n);
        s.bootSize = f.at(5) ? 1 : 0;
        break;
    }
    case devlink::CmdPictureTextMessage: {
        const int cells = f.at(5);
        const int size = f.at(6);
        const int slot = f.at(7);
        // The cell count is sent twice and both must agree. The slot is checked here, before it is
        // used as an index.
        if (cells == 0 || size > 1 || slot >= int(s.pictureSlots[0].size()) || f.at(10) != cells) {
            ++s.malformed;
            break;
        }
        // The cells, then 01 n n A1 F2 and one mark per cell: A1 F5 when the
        // message was a picture, A1 EE when it was text. A tail that does not
        // say so is a garbled frame, and the slot keeps what it had.
        const int bitmapBytes = cells * (size == 0 ? 288 : 128);
        const QByteArray tail = payload.mid(bitmapBytes);
        const QByteArray mark = tail.mid(5, 2);
        const bool picture = mark == QByteArray("\xA1\xF5", 2);
        const bool text = mark == QByteArray("\xA1\xEE", 2);
        // The length must fit exactly: two cells of size 1 need 256 + 5 + 4 = 265 bytes. The last
        // test repeats the first mark, so cells marked differently are refused.
        if (payload.size() != bitmapBytes + 5 + 2 * cells
            || !tail.startsWith(bytes({0x01, cells, cells, 0xA1, 0xF2}))
            || (!picture && !text) || tail.mid(5) != mark.repeated(cells)) {
            ++s.malformed;
            break;
        }
        PictureSlot &ps = s.pictureSlots[size][slot];
        ps.cells = payload.left(bitmapBytes);
        ps.count = cells;
        ps.fromPicture = picture;
        // Storing and showing are separate: without this flag the slot is filled and the caption
        // on display goes on.
        if (f.at(8)) {
            s.caption = ScrollCaption{};
            s.caption.slot = slot;
            s.caption.size = size;
            s.caption.startedMs = nowMs;
        }
        break;
    }
    case devlink::CmdReadCaptionInfo: {
        Reply header{captionInfoHeader()};
        // Sent as a second part after a delay, so the reader can take the length from the header
        // first.
        Reply body{captionInfoBody(nowMs), kSecondPartDelayMs};
        return answer({header, body});
    }
    case devlink::CmdStaticPicture: {
        StaticCaption c;
        c.kind = StaticCaption::Picture;
        c.widthBytes = f.at(4);
        c.height = f.word(5);
        c.hoffset = f.at(7);
        c.vpos = f.word(8);
        c.colour = f.at(10);
        c.seconds = f.word(14);
        c.bitmap = payload;
        // The bitmap must be exactly width bytes times height: 4 by 32 needs 128. A wrong one is
        // counted, and the caption already held stays.
        if (c.widthBytes == 0 || c.height == 0 || c.bitmap.size() != c.widthBytes * c.height) {
            ++s.malformed;
            break;
        }
        c.shownMs = nowMs;
        c.closeAtMs = c.seconds > 0 ? nowMs + c.seconds * 1000LL : -1;
        s.still = c;
        break;
    }
    case devlink::CmdDiagnostic: {
        switch (f.at(4)) {
        case 0: {
            // One byte per value in fixed order. The restart count keeps its low byte, so it
            // starts again at 0 after 255.
            QByteArray r = bytes({s.address, s.channel, s.version, s.baudCode, s.captionsOn ? 1 : 0,
                                  s.displaySet, s.scrollShown(nowMs) ? 1 : 0, int(s.still.kind), s.video,
                                  s.fontBlocksStored, s.restarts & 0xFF});
            return answer({Reply{r}});
        }
        case 1: {
            QByteArray r;
            // The counters go out as their low 16 bits: 65537 reads as 1.
            putWord(r, int(s.framesHeard & 0xFFFF));
            putWord(r, int(s.malformed & 0xFFFF));
            putWord(r, int(s.caption.codes.size()));
            return answer({Reply{r}});
        }
        case 2:
            return answer({Reply{s.fontLibrary.left(kFontBlockBytes)}});
        case 3: {
            QByteArray r = s.still.bitmap.left(kFontBlockBytes);
            // Padded with zeros to a full block, so the reply has the same length for a small
            // bitmap or none.
            r.append(QByteArray(kFontBlockBytes - r.size(), '\0'));
            return answer({Reply{r}});
        }
        case 4:
            return answer({Reply{bytes({0x55})}});
        default:
            return {};
        }
    }
    case devlink::CmdStaticDisplayParameters:
        // Moves and recolours what is held; with nothing held there is
        // nothing to move, and the next picture brings its own place.
        if (s.still.kind == StaticCaption::None)
            break;
        s.still.hoffset = f.at(4);
        s.still.vpos = f.word(5);
        s.still.colour = f.at(7);
        break;
    case devlink::CmdFontLibrary:
        if (f.at(4) == 0x00) {
            s.fontLibrary.fill(char(0xFF));
            s.fontBlocksStored = 0;
            s.fontErased = true;
            // The acknowledgement is held back by the configured erase time, while the state is
            // already erased.
            return answer({Reply{bytes({0x55}), config_.eraseMs}});
        }
        // The header length is tested before the sixth byte, which only counts as part of the
        // command in a header that long.
        if (f.at(4) != 0x55 || f.headerLength < 6 || f.at(5) != 0x09)
            return {};
        if (s.still.kind == StaticCaption::Text && !s.still.codes.isEmpty()) {
            // The head names the cell height in dots, 0x20 for 32 or 0x30 for 48, then the length
            // of the codes that follow as a second reply.
            QByteArray head = bytes({1, s.still.size == 1 ? 0x20 : 0x30});
            putWord(head, int(s.still.codes.size()));
            return answer({Reply{head}, Reply{s.still.codes, kSecondPartDelayMs}});
        }
        if (s.still.kind == StaticCaption::Picture) {
            // A picture is answered by its width in bytes and its height alone; no bitmap follows.
            QByteArray head = bytes({0, s.still.widthBytes});
            putWord(head, s.still.height);
            return answer({Reply{head}});
        }
        // Four bytes like the other two heads, so a reader can take the same length whatever is
        // held.
        return answer({Reply{bytes({0, 0, 0, 0})}});
    case devlink::CmdFontBlock: {
        const int k = f.at(4);
        if (k >= kFontBlocks)
            return {};
        // From this block on nothing is stored or acknowledged: with 5, blocks 0 to 4 are answered
        // and the sender waits in vain for the sixth.
        if (config_.faults.stopAckAtBlock >= 0 && k >= config_.faults.stopAckAtBlock)
            return {};
        // Overwrites the block in place. The payload has to be one full block long, as another
        // length would shift the blocks after it.
        s.fontLibrary.replace(k * kFontBlockBytes, kFontBlockBytes, payload);
        // Holds the highest block number plus one, not a count: block 9 alone gives 10, and
        // sending block 2 again does not lower it.
        s.fontBlocksStored = qMax(s.fontBlocksStored, k + 1);
        return answer({Reply{bytes({0x55})}});
    }
    default:
        break;
    }
    return {};
}

} // namespace sim
