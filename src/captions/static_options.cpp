/*
 * Keeps the options of static captions in two text forms: an eleven-line record for each static
 * mode, and a shorter five-line file of parameters. The readers take the current values by copy
 * and overwrite only what they can use, so a missing file or a bad line leaves the earlier setting
 * in place. The two forms order their lines differently and treat a bad line differently, so they
 * are not interchangeable. CheckStaticSeconds stands apart and only tests a typed number.
 */
#include "captions/static_options.h"

#include "captions/number_boxes.h"
#include "captions/send_mode.h"
#include "platform/number_text.h"
#include "settings/settings_store.h"

namespace captions {

namespace {
// Record lines 1, 2, 8 and 9 are kept for the devices' older software, which
// also stored the text direction, a font and two unused positions.
const QString kHorizontalText = QStringLiteral("255");
const QString kNoFont = QStringLiteral("0");
const QString kUnused = QStringLiteral("-1");
constexpr int kRecordLines = 11;

// A line that is not a number, or lies outside 0 to itemCount - 1, leaves the target unchanged, so
// one bad line costs only its own setting.
void takeIndex(const QString &line, int itemCount, int &target)
{
    const auto v = platform::WholeInt(line);
    if (v && *v >= 0 && *v < itemCount)
        target = *v;
}

void takeBoxText(const QString &line, const NumberBoxRule &rule, QString &target)
{
    // A blank line is a valid stored state, an empty box, and clears the target. Only an unusable
    // number keeps the old text.
    if (line.trimmed().isEmpty()) {
        target = QString();
        return;
    }
    const auto v = platform::WholeNumber(line);
    // The sign needs its own test because CheckNumberBox lets negatives through: for the position,
    // -5 is not above 590 and would be accepted.
    if (v && *v >= 0 && !CheckNumberBox(rule, line))
        target = QString::number(*v);
}
} // namespace

QStringList LineSpacingItems()
{
    return platform::NumberItems(0, 16);
}

QStringList HorizontalOffsetItems()
{
    return platform::NumberItems(0, 72);
}

QStringList BrightnessItems()
{
    return {QStringLiteral("⒈字符最亮"), QStringLiteral("⒉字符较亮"), QStringLiteral("⒊字符较暗"),
            QStringLiteral("⒋字符最暗")};
}

QStringList BackgroundItems()
{
    return {QStringLiteral("⒈灰透明背景A"), QStringLiteral("⒉灰透明背景B"),
            QStringLiteral("⒊灰透明背景C"), QStringLiteral("⒋灰透明背景D"),
            QStringLiteral("⒌黑背景覆盖"),  QStringLiteral("⒍灰背景覆盖"),
            QStringLiteral("⒎无背景全透明")};
}

QString StaticOptionsFile(int mode)
{
    if (mode == StaticLarge)
        return QStringLiteral("jz_zkda_cs.txt");
    if (mode == StaticSmall)
        return QStringLiteral("jz_zkxia_cs.txt");
    // The scrolling modes have no file, and LoadStaticOptions takes the empty name as the sign to
    // return the values untouched.
    return QString();
}

QString BuildStaticOptionsRecord(const StaticOptionValues &v)
{
    // The places are fixed by the indices in ReadStaticOptionsRecord: brightness at 2, dot size 3,
    // line spacing 4, offset 5, position 6, background 9, bold 10. Moving a line here means
    // changing the reader too.
    const QStringList lines{kHorizontalText,
                            kNoFont,
                            QString::number(v.brightness),
                            v.dotSize,
                            QString::number(v.lineSpacing),
                            QString::number(v.horizontalOffset),
                            v.verticalPosition,
                            kUnused,
                            kUnused,
                            QString::number(v.background),
                            v.bold ? QStringLiteral("1") : QStringLiteral("0")};
    return lines.join(QStringLiteral("\r\n"));
}

StaticOptionValues ReadStaticOptionsRecord(const QStringList &lines, StaticOptionValues current)
{
    // The lines are known only by their place, so a record with any other number of lines is
    // ignored as a whole.
    if (lines.size() != kRecordLines)
        return current;
    takeIndex(lines.at(2), int(BrightnessItems().size()), current.brightness);
    takeBoxText(lines.at(3), DotSizeRule(), current.dotSize);
    takeIndex(lines.at(4), int(LineSpacingItems().size()), current.lineSpacing);
    takeIndex(lines.at(5), int(HorizontalOffsetItems().size()), current.horizontalOffset);
    takeBoxText(lines.at(6), VerticalPositionRule(), current.verticalPosition);
    takeIndex(lines.at(9), int(BackgroundItems().size()), current.background);
    // Bold passes through an int so that takeIndex can limit it to 0 or 1. Starting from the
    // current state keeps that state when the line is bad.
    int bold = current.bold ? 1 : 0;
    takeIndex(lines.at(10), 2, bold);
    current.bold = bold == 1;
    return current;
}

StaticOptionValues LoadStaticOptions(const settings::SettingsStore &store, int mode,
                                     StaticOptionValues current)
{
    const QString file = StaticOptionsFile(mode);
    if (file.isEmpty())
        return current;
    const auto lines = store.readLines(file);
    if (!lines)
        return current;
    return ReadStaticOptionsRecord(*lines, current);
}

// Spacing, offset, position, brightness, background: brightness comes fourth here, while it leads
// the options in the eleven-line record. ReadStaticTextParams relies on this order.
QString FormatStaticTextParams(const StaticOptionValues &v)
{
    return QStringList{QString::number(v.lineSpacing), QString::number(v.horizontalOffset),
                       v.verticalPosition, QString::number(v.brightness),
                       QString::number(v.background)}
        .join(QStringLiteral("\r\n"));
}

bool WriteStaticTextParams(const settings::SettingsStore &store, const StaticOptionValues &values)
{
    return store.writeFile(kStaticTextParamsFile, FormatStaticTextParams(values));
}

namespace {
// An index line: a whole number within 0..count-1.
bool readIndex(const QStringList &lines, int i, qsizetype count, int &out)
{
    const auto v = platform::WholeInt(lines.value(i));
    if (!v || *v < 0 || *v >= count)
        return false;
    out = *v;
    return true;
}
} // namespace

// Reading stops at the first bad line and keeps what was taken before it. With a good spacing and
// a bad offset, the new spacing is returned together with the old offset, position, brightness and
// background.
StaticOptionValues ReadStaticTextParams(const settings::SettingsStore &store, StaticOptionValues v)
{
    const auto lines = store.readLines(kStaticTextParamsFile);
    if (!lines || lines->size() < 5)
        return v;   // the five lines are read before any is used
    const QStringList &l = *lines;
    if (!readIndex(l, 0, LineSpacingItems().size(), v.lineSpacing)
        || !readIndex(l, 1, HorizontalOffsetItems().size(), v.horizontalOffset))
        return v;
    // No range is tested here, unlike for the index lines around it: 700 would be put into the box
    // text as it stands.
    const auto position = platform::WholeInt(l.at(2));
    if (!position)
        return v;
    v.verticalPosition = QString::number(*position);
    // The && serves as control flow and its result is dropped: the background is read only if the
    // brightness was usable.
    readIndex(l, 3, BrightnessItems().size(), v.brightness)
        && readIndex(l, 4, BackgroundItems().size(), v.background);
    return v;
}

std::optional<QString> CheckStaticSeconds(const QString &text)
{
    // The spaces are removed from a copy, so "1 0" is tested as "10" while the caller's text stays
    // as typed. No upper limit is applied here.
    QString digits = text;
    digits.remove(u' ');
    if (!platform::DecimalNumber(digits))
        return kStaticSecondsText;
    return std::nullopt;
}

} // namespace captions
