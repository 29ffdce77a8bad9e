/*
 * Supplies the choices of the scroll parameter lists, converts the chosen indices to and from a
 * hex record, and sends them to the devices. The index in a list is the value that is both stored
 * and sent, so the order of the items is part of the file format and of the command. Loading
 * checks each stored index against the current length of its list and falls back to the defaults.
 * Sending checks the two number boxes first, then resolves the destination, stores the record if
 * asked, and only then opens the port.
 */
#include "captions/scroll_parameters.h"

#include "captions/number_boxes.h"
#include "link/command_frame.h"
#include "operation/port_faults.h"
#include "operation/prompts.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "settings/settings_store.h"

namespace captions {

namespace {

const QStringList &videoColours()
{
    static const QStringList colours{
        QStringLiteral("内部视频黑屏"), QStringLiteral("内部视频蓝屏"), QStringLiteral("内部视频红屏"),
        QStringLiteral("内部视频紫屏"), QStringLiteral("内部视频绿屏"), QStringLiteral("内部视频青屏"),
        QStringLiteral("内部视频黄屏")};
    return colours;
}

constexpr int kRecordBytes = 11;
} // namespace

QStringList ScrollListItems(int list)
{
    QStringList items;
    switch (list) {
    // The index is not the count beyond the first items: 0 to 19 stand for 1 to 20 times, 20 to 23
    // for 30, 40, 50 and 100, and 24 for endless scrolling.
    case Repetitions:
        for (int i = 1; i <= 20; ++i)
            items << QStringLiteral("%1次").arg(i);
        items << QStringLiteral("30次") << QStringLiteral("40次") << QStringLiteral("50次")
              << QStringLiteral("100次") << QStringLiteral("不停滚动");
        return items;
    case Brightness:
        return {QStringLiteral("字符最亮"), QStringLiteral("字符较亮"), QStringLiteral("字符较暗"),
                QStringLiteral("字符最暗")};
    case BarEffect:
        return {QStringLiteral("⒈灰透明背景A"), QStringLiteral("⒉灰透明背景B"),
                QStringLiteral("⒊灰透明背景C"), QStringLiteral("⒋灰透明背景D"),
                QStringLiteral("⒌黑背景覆盖"),  QStringLiteral("⒍灰背景覆盖"),
                QStringLiteral("⒎无背景全透明")};
    case BarAbove:
    case BarBelow:
        return platform::NumberItems(0, 45);
    // Here index and number agree: 0 is the fastest, 8 is marked as the default, and 15 is the
    // slowest.
    case Speed:
        items << QStringLiteral("最快");
        for (int i = 1; i <= 7; ++i)
            items << QString::number(i);
        items << QStringLiteral("8(默认)");
        for (int i = 9; i <= 14; ++i)
            items << QString::number(i);
        items << QStringLiteral("最慢");
        return items;
    case HorizontalOffset:
        return platform::NumberItems(0, 63);
    case Video:
        // The external input comes first, so a colour has an index one higher here than in the
        // cycle list, which starts with the colours.
        return QStringList{QStringLiteral("外部视频输入")} + videoColours();
    case VideoCycle:
        items = videoColours();
        // Twelve intervals follow the seven colours, so index 7 is 5 seconds and index 18 is 60
        // seconds.
        for (int s = 5; s <= 60; s += 5)
            items << QStringLiteral("循环切换%1秒").arg(s);
        return items;
    default:
        return items;
    }
}

QString ScrollListLabel(int list)
{
    switch (list) {
    case Repetitions:
        return QStringLiteral("滚动次数");
    case Brightness:
        return QStringLiteral("字符亮度");
    case BarEffect:
        return QStringLiteral("背景条效果");
    case BarAbove:
        return QStringLiteral("背景条上部高度");
    case BarBelow:
        return QStringLiteral("背景条下部高度");
    case Speed:
        return QStringLiteral("滚动速度");
    case HorizontalOffset:
        return QStringLiteral("水平偏移");
    case Video:
        return QStringLiteral("视频选择");
    default:
        return QString();
    }
}

ScrollListIndices DefaultScrollListIndices()
{
    // In ScrollList order. The record reader uses these without a range check, so each must stay a
    // valid index of its list: 24, for instance, is the last repetition item.
    return {24, 2, 4, 10, 25, 11, 1, 0, 7};
}

QString FormatScrollParametersRecord(const ScrollListIndices &lists, int verticalPosition)
{
    // Byte 0 is the repetitions, bytes 1 and 2 the position with the high byte first, and bytes 3
    // to 10 the other eight lists. The default lists with position 555 (0x022B) give
    // 18022B02040A190B010007.
    QByteArray bytes;
    bytes.append(char(lists[Repetitions]));
    bytes.append(char((verticalPosition >> 8) & 0xFF));
    bytes.append(char(verticalPosition & 0xFF));
    for (int list = Brightness; list < kScrollListCount; ++list)
        bytes.append(char(lists[size_t(list)]));
    return QString::fromLatin1(bytes.toHex().toUpper());
}

ScrollPanelValues ReadScrollParametersRecord(const QString &digits, ScrollPanelValues current)
{
    // Byte i of the record, or -1 when the file does not hold it as two hex digits.
    auto byteAt = [&](int i) {
        bool ok = false;
        // The length test is needed because a single digit left at the end of a cut-off record
        // would still parse as a number.
        const int v = digits.mid(2 * i, 2).toInt(&ok, 16);
        return ok && digits.mid(2 * i, 2).size() == 2 ? v : -1;
    };
    const ScrollListIndices defaults = DefaultScrollListIndices();
    auto take = [&](int list, int byte) {
        const int v = byteAt(byte);
        current.lists[size_t(list)] =
            v >= 0 && v < ScrollListItems(list).size() ? v : defaults[size_t(list)];
    };
    take(Repetitions, 0);
    // The position takes two bytes after the repetitions, which shifts the later lists by two:
    // Brightness (1) is in byte 3 and VideoCycle (8) in byte 10.
    for (int list = Brightness; list < kScrollListCount; ++list)
        take(list, list + 2);
    const int high = byteAt(1);
    const int low = byteAt(2);
    // Both halves must be readable, since one alone would give a wrong position. 0x024E is 590 and
    // is accepted; 0x024F is ignored.
    if (high >= 0 && low >= 0 && high * 256 + low <= VerticalPositionRule().limit)
        current.verticalPosition = QString::number(high * 256 + low);
    return current;
}

ScrollPanelValues LoadScrollParameters(const settings::SettingsStore &store, ScrollPanelValues current)
{
    const auto lines = store.readLines(kScrollParametersFile);
    if (!lines) {
        current.lists = DefaultScrollListIndices();
        return current;
    }
    // The lines are joined without a separator, so digits spread over several lines read as one
    // record.
    return ReadScrollParametersRecord(lines->join(QString()), current);
}

bool SendScrollParameters(operation::OperationContext &ctx, const ScrollPanelValues &values,
                          const devlink::DestinationChoice &choice)
{
    auto refuse = [&](const QString &text) {
        ctx.dialogs.message(devlink::kErrorTitle, text, platform::MessageIcon::Error);
        return false;
    };
    const BoxValue vertical = NumberToSend(VerticalPositionRule(), values.verticalPosition,
                                           kScrollVerticalEmptyText, kScrollVerticalNegativeText);
    if (!vertical.value)
        return refuse(vertical.message);
    // A negative pause gets the not-a-number message, which already names the range 0 to 60000.
    const BoxValue pause = NumberToSend(PauseSecondsRule(), values.pauseSeconds, kPauseEmptyText,
                                        PauseSecondsRule().notNumberText);
    if (!pause.value)
        return refuse(pause.message);

    ctx.settings.ensureFolder();
    const auto destination = operation::ResolveOrTell(ctx, choice);
    if (!destination)
        return false;
    // Written after the destination is known, so a send with nowhere to go leaves the file alone,
    // but before the port is opened, so the record stays even if the port then fails.
    if (values.save)
        ctx.settings.writeFile(kScrollParametersFile,
                               FormatScrollParametersRecord(values.lists, *vertical.value));

    devlink::ScrollParameters p;
    p.repetitionsIndex = quint8(values.lists[Repetitions]);
    p.verticalPosition = quint16(*vertical.value);
    p.brightness = quint8(values.lists[Brightness]);
    p.barEffect = quint8(values.lists[BarEffect]);
    p.barAbove = quint8(values.lists[BarAbove]);
    p.barBelow = quint8(values.lists[BarBelow]);
    p.speed = quint8(values.lists[Speed]);
    p.horizontalOffset = quint8(values.lists[HorizontalOffset]);
    p.store = values.save;
    // The pause goes to the devices only and has no place in the record. At most 60000, it fits in
    // 16 bits.
    p.pauseSeconds = quint16(*pause.value);

    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open()
        || !session.write({{devlink::ScrollParametersHeader(*destination), 5},
                           {devlink::ScrollParametersBlock(p)}})
        || !session.drain())
        return false;
    ctx.prompts.FlashPrompt(operation::kSetDoneText, 1000);
    // The parameters have left the port once the drain succeeds, so the result of the close does
    // not change the answer.
    session.close();
    return true;
}

} // namespace captions
