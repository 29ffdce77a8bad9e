/*
 * Turns one complete frame into a command number, a short name, a readable sentence and a set of
 * JSON fields. describeFrame branches on the command code, reads header values by their offset
 * from the start of the frame and payload values by their offset in the payload, and hands caption
 * bytes to decodeDeviceText. The baud helpers convert both ways through one table. No state is
 * kept between calls. The frame must be complete, as FrameReader delivers it, because header and
 * payload bytes are read by fixed position.
 */
#include "sim/frame_decoder.h"

#include "link/command_frame.h"
#include "link/hex_text.h"
#include "platform/gbk_codec.h"

#include <QJsonArray>

namespace sim {

namespace {

// Only the digits are put in upper case, since toUpper binds before the +, so the prefix keeps its
// small x: 10 gives "0x0A".
QString hex2(int v)
{
    return QStringLiteral("0x") + QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

// Indexed by the choice byte of the video command: 0 to 8 pick the picture source, 9 and 10 switch
// the outline. A new entry also needs the bound of 10 in describeFrame raised.
const char *const kVideoChoices[] = {"external video", "internal black", "internal blue",
                                     "internal red", "internal magenta", "internal green",
                                     "internal cyan", "internal yellow", "internal white",
                                     "outline off", "outline on"};

// The index works as two bits: 1 is scrolling, 2 is static, so 3 shows both.
const char *const kDisplaySets[] = {"all off", "scrolling only", "static only", "all on"};

// Takes the selectors above 3 of the display switch command. The numbers have gaps, such as 11, 14
// and 15; these reach the default, which keeps the number so that the log still shows what was
// sent.
QString functionName(int f)
{
    switch (f) {
    case 8: return QStringLiteral("cancel scroll pause");
    case 9: return QStringLiteral("scrolling and pause off");
    case 10: return QStringLiteral("scrolling and pause on");
    case 12: return QStringLiteral("static caption off");
    case 13: return QStringLiteral("static caption on");
    case 16: return QStringLiteral("scrolling on");
    case 17: return QStringLiteral("scroll without end");
    default: return QStringLiteral("unknown function %1").arg(f);
    }
}

} // namespace

// The code is the index into the table, so 3 gives 9600. Since 0 is not a rate in the table,
// callers can tell an unknown code from a real one.
int baudForCode(int code)
{
    static const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return code >= 0 && code < 8 ? rates[code] : 0;
}

// Searches through baudForCode, so the rate table exists once and the two directions cannot drift
// apart. A baud of 0 also gives -1, because codes 0 to 7 never yield 0.
int codeForBaud(int baud)
{
    for (int c = 0; c < 8; ++c)
        if (baudForCode(c) == baud)
            return c;
    return -1;
}

// Collects neighbouring two-byte GBK characters in run and converts them together. Whatever else
// enters the text must flush run first, or the characters would come out in the wrong order.
QString decodeDeviceText(const QByteArray &codes, bool staticForm)
{
    QString text;
    QByteArray run;
    auto flush = [&] {
        text += platform::fromGbk(run);
        run.clear();
    };
    // The step is left out of the loop head because a line break takes one byte and a character
    // takes two.
    for (int i = 0; i < codes.size();) {
        const quint8 b = quint8(codes.at(i));
        // FF is tested only where a character would start, so an FF as second byte stays part of
        // its pair. In static form 00 41 FF B0 A1 gives "A", a line break and one GBK character.
        if (staticForm && b == 0xFF) {
            flush();
            text += QLatin1Char('\n');
            ++i;
            continue;
        }
        // A lone last byte ends the loop, but the flush below still delivers the pairs collected
        // before it.
        if (i + 1 >= codes.size())
            break;
        if (b == 0x00) {
            // A pair with a zero high byte is the single-byte character.
            flush();
            // The low byte becomes the code point directly and does not pass through GBK: 00 41
            // gives "A".
            text += QChar(quint8(codes.at(i + 1)));
        } else {
            run.append(codes.mid(i, 2));
        }
        i += 2;
    }
    flush();
    return text;
}

// Offsets given to f.at and f.word count from the start mark: 0 and 1 are the mark, 2 the address,
// 3 the command code, and 4 the first header byte. Within a message, each single-value arg call
// fills the lowest placeholder left, so the order of the calls must follow the numbering.
FrameInfo describeFrame(const Frame &f)
{
    FrameInfo info;
    info.command = hex2(f.code);
    QJsonObject &o = info.fields;
    if (!f.queue.isEmpty()) {
        QJsonArray q;
        // Without the cast, an address above 127 would come out negative where char is signed: 200
        // would be listed as -56.
        for (char a : f.queue)
            q.append(quint8(a));
        o[QStringLiteral("queue")] = q;
    }
    const QByteArray payload = f.payload();
    switch (f.code) {
    case devlink::CmdReadVersion:
        info.name = QStringLiteral("read version");
        o[QStringLiteral("channel")] = f.at(4);
        info.meaning = QStringLiteral("read the version of channel %1").arg(f.at(4));
        break;
    case devlink::CmdWriteAddress:
        info.name = QStringLiteral("write address");
        o[QStringLiteral("base")] = f.at(5);
        // One base address covers four channels: base 2 gives channels 8 to 11.
        info.meaning = QStringLiteral("write base address %1 (channels %2 to %3)")
                           .arg(f.at(5)).arg(f.at(5) * 4).arg(f.at(5) * 4 + 3);
        break;
    case devlink::CmdReadAddress:
        info.name = QStringLiteral("read address");
        o[QStringLiteral("channel")] = f.at(4);
        info.meaning = QStringLiteral("read the address of channel %1").arg(f.at(4));
        break;
    case devlink::CmdDisplaySwitch: {
        // The selector decides the meaning of the command: up to 3 it is a display set and a valid
        // index into kDisplaySets, above that a function number. The save flag goes into the
        // fields in both cases but into the sentence only for a set.
        const int flag = f.at(4), sel = f.at(5);
        o[QStringLiteral("save")] = flag;
        if (sel <= 3) {
            info.name = QStringLiteral("boot display set");
            o[QStringLiteral("set")] = sel;
            info.meaning = QStringLiteral("display set %1 (%2)%3")
                               .arg(sel).arg(QLatin1String(kDisplaySets[sel]),
                                             flag ? QStringLiteral(", saved for power-on") : QString());
        } else {
            info.name = QStringLiteral("display function");
            o[QStringLiteral("function")] = sel;
            info.meaning = QStringLiteral("display function %1 (%2)").arg(sel).arg(functionName(sel));
        }
        break;
    }
    case devlink::CmdVideoBackground: {
        info.name = QStringLiteral("video background");
        const int k = f.at(4);
        o[QStringLiteral("choice")] = k;
        info.meaning = QStringLiteral("video choice %1 (%2)")
                           .arg(k).arg(k <= 10 ? QLatin1String(kVideoChoices[k]) : QLatin1String("unknown"));
        break;
    }
    case devlink::CmdRestartOrDelete:
        if (f.at(4) == 0x05) {
            info.name = QStringLiteral("restart");
            info.meaning = QStringLiteral("restart");
        } else if (f.at(4) == 0x06) {
            info.name = QStringLiteral("delete boot captions");
            info.meaning = QStringLiteral("delete the boot captions");
        } else {
            info.name = QStringLiteral("restart/delete");
            info.meaning = QStringLiteral("unknown action %1").arg(hex2(f.at(4)));
        }
        o[QStringLiteral("action")] = f.at(4);
        break;
    case devlink::CmdScanProbe:
        info.name = QStringLiteral("scan probe");
        // The probed address is the frame's own address byte, not a header value.
        o[QStringLiteral("probe")] = f.address;
        info.meaning = QStringLiteral("scan probe for address %1").arg(f.address);
        break;
    case devlink::CmdSetBaud:
        info.name = QStringLiteral("set baud");
        o[QStringLiteral("code")] = f.at(5);
        // A code outside 0 to 7 is reported with a baud of 0.
        o[QStringLiteral("baud")] = baudForCode(f.at(5));
        info.meaning = QStringLiteral("set baud code %1 (%2 baud)").arg(f.at(5)).arg(baudForCode(f.at(5)));
        break;
    case devlink::CmdCaptionsSwitch:
        info.name = QStringLiteral("captions on/off");
        o[QStringLiteral("on")] = f.at(4) != 0;
        info.meaning = f.at(4) ? QStringLiteral("captions on") : QStringLiteral("captions off");
        break;
    case devlink::CmdScrollParameters: {
        info.name = QStringLiteral("scroll parameters");
        // Goes through quint8 so that bytes above 127 stay positive; a negative value would spoil
        // the two-byte sums below. The payload must hold at least 13 bytes, as p(12) is read.
        const auto p = [&](int i) { return int(quint8(payload.at(i))); };
        o[QStringLiteral("repetitions")] = p(0);
        // High byte first: 02 2B gives 2 x 256 + 43 = 555.
        o[QStringLiteral("vpos")] = (p(1) << 8) | p(2);
        o[QStringLiteral("brightness")] = p(3);
        o[QStringLiteral("background")] = p(4);
        o[QStringLiteral("barUpper")] = p(5);
        o[QStringLiteral("barLower")] = p(6);
        o[QStringLiteral("speed")] = p(7);
        o[QStringLiteral("hoffset")] = p(8);
        // Payload byte 9 is passed over and appears in neither the fields nor the sentence.
        o[QStringLiteral("store")] = p(10);
        o[QStringLiteral("pause")] = (p(11) << 8) | p(12);
        info.meaning = QStringLiteral("scroll parameters: repetitions code %1, line %2, brightness %3, "
                                      "background %4, bar %5/%6, speed %7, offset %8, pause %9 s%10")
                           .arg(p(0)).arg((p(1) << 8) | p(2)).arg(p(3)).arg(p(4)).arg(p(5)).arg(p(6))
                           .arg(p(7)).arg(p(8)).arg((p(11) << 8) | p(12))
                           .arg(p(10) ? QStringLiteral(", stored") : QString());
        break;
    }
    case devlink::CmdScrollText: {
        info.name = QStringLiteral("scroll caption");
        // The text starts after three payload bytes, the first of which is the font size; the
        // length below leaves out the same three. FF has no special meaning in scrolling text.
        const QString text = decodeDeviceText(payload.mid(3), false);
        o[QStringLiteral("kind")] = f.at(5) ? QStringLiteral("append") : QStringLiteral("refresh");
        o[QStringLiteral("size")] = quint8(payload.at(0));
        o[QStringLiteral("length")] = int(payload.size()) - 3;
        o[QStringLiteral("text")] = text;
        // The three strings go in through one arg call, which replaces them in a single pass. With
        // separate calls, a "%3" within an inserted string could be taken for a placeholder.
        info.meaning = QStringLiteral("scroll caption %1, %2 font: %3")
                           .arg(f.at(5) ? QStringLiteral("append") : QStringLiteral("refresh"),
                                payload.at(0) ? QStringLiteral("small") : QStringLiteral("large"), text);
        break;
    }
    case devlink::CmdStaticText: {
        info.name = QStringLiteral("static caption");
        // Here the whole payload is text, since size, position and length sit in the header.
        const QString text = decodeDeviceText(payload, true);
        o[QStringLiteral("size")] = f.at(5);
        o[QStringLiteral("spacing")] = f.at(6);
        o[QStringLiteral("hoffset")] = f.at(7);
        o[QStringLiteral("vpos")] = f.word(8);
        o[QStringLiteral("colour")] = f.at(10);
        o[QStringLiteral("length")] = f.word(11);
        o[QStringLiteral("boot")] = f.at(13);
        o[QStringLiteral("seconds")] = f.word(14);
        o[QStringLiteral("text")] = text;
        // The caption text goes in with the last arg call, so a percent sign in it is not
        // expanded. Line breaks become " / " in a copy to keep the sentence on one line, while the
        // text field keeps them.
        info.meaning = QStringLiteral("static caption, %1 font, spacing %2, offset %3, line %4, colour %5, "
                                      "close after %6 s%7: %8")
                           .arg(f.at(5) ? QStringLiteral("small") : QStringLiteral("large"))
                           .arg(f.at(6)).arg(f.at(7)).arg(f.word(8)).arg(f.at(10)).arg(f.word(14))
                           .arg(f.at(13) ? QStringLiteral(", saved for power-on") : QString(),
                                QString(text).replace(QLatin1Char('\n'), QStringLiteral(" / ")));
        break;
    }
    case devlink::CmdTimedClose:
        info.name = QStringLiteral("timed close");
        o[QStringLiteral("seconds")] = f.word(5);
        o[QStringLiteral("kind")] = f.at(7) ? QStringLiteral("scroll") : QStringLiteral("static");
        info.meaning = QStringLiteral("close the %1 caption after %2 s")
                           .arg(f.at(7) ? QStringLiteral("scrolling") : QStringLiteral("static"))
                           .arg(f.word(5));
        break;
    case devlink::CmdBootScrollText: {
        info.name = QStringLiteral("boot scroll caption");
        // The stored caption has four payload bytes before its text, one more than the scroll
        // caption above.
        const QString text = decodeDeviceText(payload.mid(4), false);
        o[QStringLiteral("size")] = f.at(5);
        o[QStringLiteral("length")] = f.word(6);
        o[QStringLiteral("text")] = text;
        info.meaning = QStringLiteral("store the power-on scroll caption, %1 font: %2")
                           .arg(f.at(5) ? QStringLiteral("small") : QStringLiteral("large"), text);
        break;
    }
    case devlink::CmdPictureTextMessage: {
        info.name = QStringLiteral("picture-text slot");
        const int cells = f.at(5);
        // Bytes in one square cell at one bit per dot: 48 x 48 / 8 = 288 for large, 32 x 32 / 8 =
        // 128 for small.
        const int cellBytes = f.at(6) == 0 ? 288 : 128;
        // The two bytes that tell a picture from text lie five bytes past the cell data: with two
        // large cells, at 2 x 288 + 5 = 581. If the payload ends earlier, mid returns fewer bytes,
        // the comparison fails and the source is reported as text.
        const QByteArray marks = payload.mid(cells * cellBytes + 5, 2);
        const bool picture = marks == QByteArray("\xA1\xF5", 2);
        o[QStringLiteral("cells")] = cells;
        o[QStringLiteral("size")] = f.at(6);
        // Slots count from 0 in the frame and from 1 in the log, so 29 is reported as slot 30.
        o[QStringLiteral("slot")] = f.at(7) + 1;
        o[QStringLiteral("show")] = f.at(8) != 0;
        o[QStringLiteral("source")] = picture ? QStringLiteral("picture") : QStringLiteral("text");
        info.meaning = QStringLiteral("store %1 %2 cell%3 from %4 in slot %5%6")
                           .arg(cells).arg(f.at(6) ? QStringLiteral("small") : QStringLiteral("large"),
                                           cells == 1 ? QString() : QStringLiteral("s"),
                                           picture ? QStringLiteral("a picture") : QStringLiteral("text"))
                           .arg(f.at(7) + 1)
                           .arg(f.at(8) ? QStringLiteral(", show now") : QString());
        break;
    }
    case devlink::CmdReadCaptionInfo:
        info.name = QStringLiteral("read caption information");
        info.meaning = QStringLiteral("read the current caption information");
        break;
    case devlink::CmdStaticPicture:
        info.name = QStringLiteral("static picture");
        // The width is sent in bytes of eight dots: 14 means 112 dots.
        o[QStringLiteral("width")] = f.at(4) * 8;
        o[QStringLiteral("height")] = f.word(5);
        o[QStringLiteral("hoffset")] = f.at(7);
        o[QStringLiteral("vpos")] = f.word(8);
        o[QStringLiteral("colour")] = f.at(10);
        o[QStringLiteral("seconds")] = f.word(14);
        // Only the size of the bitmap is reported, which keeps the dot data out of the JSON.
        o[QStringLiteral("bitmapBytes")] = int(payload.size());
        info.meaning = QStringLiteral("static picture %1 x %2 at offset %3, line %4, colour %5, shown %6")
                           .arg(f.at(4) * 8).arg(f.word(5)).arg(f.at(7)).arg(f.word(8)).arg(f.at(10))
                           .arg(f.word(14) ? QStringLiteral("%1 s").arg(f.word(14)) : QStringLiteral("until replaced"));
        break;
    case devlink::CmdDiagnostic:
        info.name = QStringLiteral("diagnostic readout");
        o[QStringLiteral("selector")] = f.at(4);
        info.meaning = QStringLiteral("diagnostic readout %1").arg(f.at(4));
        break;
    case devlink::CmdStaticDisplayParameters:
        info.name = QStringLiteral("static display parameters");
        o[QStringLiteral("hoffset")] = f.at(4);
        o[QStringLiteral("vpos")] = f.word(5);
        o[QStringLiteral("colour")] = f.at(7);
        info.meaning = QStringLiteral("static display parameters: offset %1, line %2, colour %3")
                           .arg(f.at(4)).arg(f.word(5)).arg(f.at(7));
        break;
    case devlink::CmdFontLibrary:
        // Two commands share this code, and the first header byte tells them apart.
        if (f.at(4) == 0x00) {
            info.name = QStringLiteral("erase font library");
            info.meaning = QStringLiteral("erase the font library");
        } else {
            info.name = QStringLiteral("read static glyph");
            info.meaning = QStringLiteral("read the static glyph information");
        }
        break;
    case devlink::CmdFontBlock:
        info.name = QStringLiteral("font block");
        o[QStringLiteral("block")] = f.at(4);
        info.meaning = QStringLiteral("font library block %1").arg(f.at(4));
        break;
    // FrameReader rejects codes that the link layout table does not know, so its frames get here
    // only when the table has a code that this switch lacks. Sixteen bytes keep the log line
    // short.
    default:
        info.name = QStringLiteral("unknown");
        info.meaning = devlink::toHexText(f.bytes.left(16));
        break;
    }
    return info;
}

} // namespace sim
