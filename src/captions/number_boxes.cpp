/*
 * Holds the limits and messages of the number boxes and applies them in two strengths.
 * CheckNumberBox is the lenient test while the operator types, and NumberToSend is the strict one
 * that also refuses empty and negative input. Both compare against the limit through tooLarge, so
 * a rule means the same in each.
 */
#include "captions/number_boxes.h"

#include <cmath>

namespace captions {

namespace {
const QString kNotNumberText = QStringLiteral("输入应为数字");
const QString kVerticalTooLargeText = QStringLiteral(
    "Pal制式时，垂直位置的取值范围最大值为590，Ntsc制式时，取值范围最大值为490");
} // namespace

const NumberBoxRule &AutoCloseSecondsRule()
{
    // Built on the first call and kept for the whole run, so callers may hold the reference.
    static const NumberBoxRule rule{QStringLiteral("定时时间必须为十进制数"),
                                    QStringLiteral("定时时间不能大于60000秒(16.6小时)"), 60000,
                                    false, QStringLiteral("0")};
    return rule;
}

const NumberBoxRule &VerticalPositionRule()
{
    // NTSC pictures are shorter, but the devices take up to 590 in both standards.
    static const NumberBoxRule rule{kNotNumberText, kVerticalTooLargeText, 590, false,
                                    QStringLiteral("70")};
    return rule;
}

const NumberBoxRule &DotSizeRule()
{
    // The limit applies to the square: 364 gives 132496 and passes, 365 gives 133225 and is
    // refused.
    static const NumberBoxRule rule{
        kNotNumberText,
        QStringLiteral("字符原形最大点阵不能超过360*360，最大像素不能超过133120"), 133120, true,
        QStringLiteral("32")};
    return rule;
}

const NumberBoxRule &PauseSecondsRule()
{
    static const NumberBoxRule rule{QStringLiteral("循环间隔时间必须为0-60000的十进制数"),
                                    QStringLiteral("循环间隔时间不能大于60000秒(16.6小时)"), 60000,
                                    false, QStringLiteral("0")};
    return rule;
}

namespace {
bool tooLarge(const NumberBoxRule &rule, qint64 value)
{
    // Multiplied as doubles because the square of a large qint64 would overflow. The sign drops
    // out here, so -365 is too large as well, while under a plain rule a negative number is never
    // too large.
    if (rule.squared)
        return std::fabs(double(value)) * std::fabs(double(value)) > double(rule.limit);
    return value > rule.limit;
}
} // namespace

std::optional<QString> CheckNumberBox(const NumberBoxRule &rule, const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto value = platform::WholeNumber(text);
    if (!value)
        return rule.notNumberText;
    if (tooLarge(rule, *value))
        return rule.tooLargeText;
    return std::nullopt;
}

BoxValue NumberToSend(const NumberBoxRule &rule, const QString &text, const QString &emptyText,
                      const QString &negativeText)
{
    if (text.trimmed().isEmpty())
        return {std::nullopt, emptyText};
    const auto value = platform::WholeNumber(text);
    if (!value)
        return {std::nullopt, rule.notNumberText};
    if (*value < 0)
        return {std::nullopt, negativeText};
    if (tooLarge(rule, *value))
        return {std::nullopt, rule.tooLargeText};
    // The cast cannot lose anything: the value is not negative and has passed a limit that is
    // itself an int.
    return {int(*value), QString()};
}

} // namespace captions
