/*
 * Builds the text lines of the traffic log and reads them back. LabelFrame takes the command and
 * destination from a frame's own bytes, FormatTrafficLine joins such labels with the other fields
 * of a record, and ParseTrafficLine splits a finished line again for filtering. Writer and reader
 * share the separator and the direction words, so changing either also makes lines already written
 * unreadable to the parser.
 */
#include "link/traffic_line.h"

#include "link/command_frame.h"

#include <cstdio>

namespace devlink {

namespace {

const QString kSeparator = QStringLiteral(" | ");

// Positions in the list that Names() returns. Both must keep the same order and length, because
// LabelFrame uses the one to index the other; a new name goes in at the same place in both.
enum NameIndex {
    NameReadVersion,
    NameWriteAddress,
    NameReadAddress,
    NameBootDisplaySet,
    NameDisplayFunction,
    NameVideoBackground,
    NameRestart,
    NameDeleteBootCaptions,
    NameScanProbe,
    NameSetBaud,
    NameCaptionsOff,
    NameCaptionsOn,
    NameScrollParameters,
    NameScrollRefresh,
    NameScrollAppend,
    NameStaticText,
    NameTimedClose,
    NameBootScroll,
    NamePictureText,
    NameReadCaptionInfo,
    NameStaticPicture,
    NameDiagnostic,
    NameStaticDisplayParameters,
    NameEraseFontLibrary,
    NameReadStaticGlyph,
    NameFontBlock,
    NameUnknown,
};

// In the words of the window's buttons and menu items.
const QStringList &Names()
{
    static const QStringList names = {
        QStringLiteral("读版本号"),
        QStringLiteral("修改设备地址"),
        QStringLiteral("读设备地址"),
        QStringLiteral("开机字幕显示项目"),
        QStringLiteral("显示功能"),
        QStringLiteral("视频背景与描边"),
        QStringLiteral("设备重启"),
        QStringLiteral("删除开机字幕"),
        QStringLiteral("扫描设备"),
        QStringLiteral("修改波特率"),
        QStringLiteral("关闭字幕"),
        QStringLiteral("恢复字幕"),
        QStringLiteral("滚动参数"),
        QStringLiteral("滚动字幕刷新"),
        QStringLiteral("滚动字幕追加"),
        QStringLiteral("静止字幕"),
        QStringLiteral("定时关闭"),
        QStringLiteral("开机滚动信息"),
        QStringLiteral("滚动图文短信"),
        QStringLiteral("读当前字幕信息"),
        QStringLiteral("静止图片"),
        QStringLiteral("诊断读出"),
        QStringLiteral("静止显示参数"),
        QStringLiteral("擦除字库"),
        QStringLiteral("读静止字模信息"),
        QStringLiteral("字库块"),
        kTrafficUnknownName,
    };
    return names;
}

NameIndex NameOf(quint8 code, const QByteArray &frame)
{
    // A byte past the end reads as -1, which no real byte equals. A cut frame therefore takes the
    // second name of each pair below: a restart or delete frame of only four bytes is named as a
    // restart.
    auto at = [&frame](int i) { return i < frame.size() ? int(quint8(frame.at(i))) : -1; };
    switch (code) {
    case CmdReadVersion: return NameReadVersion;
    case CmdWriteAddress: return NameWriteAddress;
    case CmdReadAddress: return NameReadAddress;
    case CmdDisplaySwitch:
        // The lower bound keeps the -1 of a short frame out of the range 0 to 3.
        return at(5) >= 0 && at(5) <= 3 ? NameBootDisplaySet : NameDisplayFunction;
    case CmdVideoBackground: return NameVideoBackground;
    case CmdRestartOrDelete: return at(4) == 0x06 ? NameDeleteBootCaptions : NameRestart;
    case CmdScanProbe: return NameScanProbe;
    case CmdSetBaud: return NameSetBaud;
    // Every nonzero byte counts as on; 0 and a missing byte count as off.
    case CmdCaptionsSwitch: return at(4) > 0 ? NameCaptionsOn : NameCaptionsOff;
    case CmdScrollParameters: return NameScrollParameters;
    case CmdScrollText: return at(5) == kScrollAppend ? NameScrollAppend : NameScrollRefresh;
    case CmdStaticText: return NameStaticText;
    case CmdTimedClose: return NameTimedClose;
    case CmdBootScrollText: return NameBootScroll;
    case CmdPictureTextMessage: return NamePictureText;
    case CmdReadCaptionInfo: return NameReadCaptionInfo;
    case CmdStaticPicture: return NameStaticPicture;
    case CmdDiagnostic: return NameDiagnostic;
    case CmdStaticDisplayParameters: return NameStaticDisplayParameters;
    case CmdFontLibrary: return at(4) == 0x55 ? NameReadStaticGlyph : NameEraseFontLibrary;
    case CmdFontBlock: return NameFontBlock;
    default: return NameUnknown;
    }
}

void AppendHex(QString &out, const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    if (bytes.isEmpty()) {
        out += QLatin1Char('-');
        return;
    }
    const qsizetype shown = qMin<qsizetype>(bytes.size(), kTrafficHexShown);
    // Each byte takes two digits and a space, and the last 2 leave room for the cut mark.
    out.reserve(out.size() + shown * 3 + 2);
    for (qsizetype i = 0; i < shown; ++i) {
        if (i > 0)
            out += QLatin1Char(' ');
        // Without the cast a byte from 80 up could be negative where char is signed, and the shift
        // would index before the table. A5 gives digits[10] and digits[5].
        const quint8 b = quint8(bytes.at(i));
        out += QLatin1Char(digits[b >> 4]);
        out += QLatin1Char(digits[b & 0x0F]);
    }
    if (bytes.size() > shown)
        out += QStringLiteral(" …");
}

QString DirectionText(TrafficDirection direction)
{
    switch (direction) {
    case TrafficDirection::Sent: return QStringLiteral("发送");
    case TrafficDirection::Received: return QStringLiteral("接收");
    case TrafficDirection::Port: return QStringLiteral("串口");
    }
    return {};
}

} // namespace

// Writes nine fields in the order ParseTrafficLine counts them, so a field added here needs a
// change there. No field may contain the separator itself, or the line splits into more than nine
// and is refused. An empty command or destination is written as a dash.
QString FormatTrafficLine(const TrafficRecord &r)
{
    // By hand: the format string parser costs more than the rest of the line.
    const QDate date = r.time.date();
    const QTime time = r.time.time();
    // A four-digit year needs 23 characters and the closing zero; snprintf cuts whatever would not
    // fit.
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", date.year(), date.month(),
                  date.day(), time.hour(), time.minute(), time.second(), time.msec());
    QString line;
    line.reserve(160 + qMin<qsizetype>(r.bytes.size(), kTrafficHexShown) * 3);
    line += QLatin1String(stamp);
    line += kSeparator;
    line += r.port;
    line += kSeparator;
    line += QString::number(r.baud);
    line += kSeparator;
    line += DirectionText(r.direction);
    line += kSeparator;
    line += r.command.isEmpty() ? QStringLiteral("-") : r.command;
    line += kSeparator;
    line += r.destination.isEmpty() ? QStringLiteral("-") : r.destination;
    line += kSeparator;
    line += QString::number(r.bytes.size());
    line += QStringLiteral(" 字节");
    line += kSeparator;
    AppendHex(line, r.bytes);
    line += kSeparator;
    line += r.outcome;
    return line;
}

FrameLabel LabelFrame(const QByteArray &frame)
{
    FrameLabel label;
    // Address and code are bytes 2 and 3, so fewer than four bytes cannot be labelled, and neither
    // can data without the two start bytes.
    if (frame.size() < 4 || quint8(frame.at(0)) != kFrameStart0 || quint8(frame.at(1)) != kFrameStart1) {
        label.command = kTrafficUnknownName;
        label.destination = QStringLiteral("-");
        return label;
    }
    const quint8 code = quint8(frame.at(3));
    // Only the digits are upper-cased, not the prefix: ParseTrafficLine looks for a lower-case
    // "0x" to find the code.
    label.command = QStringLiteral("0x") + QString::number(code, 16).rightJustified(2, QLatin1Char('0')).toUpper()
                    + QLatin1Char(' ') + Names().at(NameOf(code, frame));
    label.destination = QStringLiteral("地址 %1").arg(quint8(frame.at(2)));
    const auto layout = FrameLayoutFor(code, frame.size() > 4 ? quint8(frame.at(4)) : 0);
    // Layout offsets count from byte 4, just after the code. With queueCountAt 1 and headerLength
    // 3, the count would be byte 5 and the queue would start at byte 7. A negative queueCountAt
    // leaves the address alone as the destination.
    if (layout && layout->queueCountAt >= 0 && frame.size() > 4 + layout->queueCountAt) {
        const int count = quint8(frame.at(4 + layout->queueCountAt));
        const int from = 4 + layout->headerLength;
        if (count > 0 && frame.size() > from) {
            label.destination += QStringLiteral("，队列");
            // The count comes from the frame and can exceed the bytes at hand, so the loop also
            // stops at the frame's end: a count of 3 with two bytes present lists two.
            for (int i = from; i < from + count && i < frame.size(); ++i)
                label.destination += QStringLiteral(" %1").arg(quint8(frame.at(i)));
        }
    }
    return label;
}

QStringList TrafficCommandNames()
{
    return Names();
}

std::optional<TrafficLineFields> ParseTrafficLine(const QString &line)
{
    const QStringList fields = line.split(kSeparator);
    // A line torn off early has too few fields. Nine fields alone do not prove a log line, so the
    // direction must also be one of the three known words.
    if (fields.size() != 9)
        return std::nullopt;
    const QString &direction = fields.at(3);
    if (direction != DirectionText(TrafficDirection::Sent)
        && direction != DirectionText(TrafficDirection::Received)
        && direction != DirectionText(TrafficDirection::Port))
        return std::nullopt;
    TrafficLineFields out;
    const QString &command = fields.at(4);
    // "0x16 扫描设备" becomes "扫描设备"; a dash or a name written without a code is kept whole.
    out.command = command.startsWith(QLatin1String("0x")) ? command.section(QLatin1Char(' '), 1)
                                                           : command;
    const QString &destination = fields.at(5);
    qsizetype i = 0;
    // Collects each run of digits and skips the words between: "地址 255，队列 3 10 200" gives 255, 3,
    // 10 and 200, and a dash gives an empty list.
    while (i < destination.size()) {
        if (!destination.at(i).isDigit()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < destination.size() && destination.at(end).isDigit())
            ++end;
        out.addresses.append(destination.mid(i, end - i).toInt());
        i = end;
    }
    return out;
}

} // namespace devlink
