/*
 * Checks the display parameter boxes at two moments. While the operator types, the change checks
 * refuse what can be ruled out at once and supply a replacement text, but let half-typed input
 * stand. When something is sent, ReadDisplayParameters runs over the same texts again, closes the
 * gaps left for typing and narrows the numbers to the widths of the frame fields. It stops at the
 * first bad box, so its caller gets either a full set of values or one message.
 */
#include "pictures/static_display.h"

#include "platform/number_text.h"

#include <cmath>

namespace pictures {

namespace {

// The yellow presets of the brightness list, after its four steps.
constexpr quint8 kYellowPresets[] = {109, 77, 113, 81, 114, 82};
// Together with the presets this must add up to the ten entries of BrightnessItems, and
// kBackgrounds must equal the number of BackgroundItems, because list positions are used directly
// as values.
constexpr int kBrightnessSteps = 4;
constexpr int kBackgrounds = 17;

// A sign on its own, or a sign or digit followed by a number: what the
// operator may have in the box on the way to a signed number.
bool signOnTheWay(const QString &text)
{
    // at(0) needs a text that is not empty; CheckGreyAdjust returns before calling with one.
    const QChar first = text.at(0);
    if (!first.isDigit() && first != u'+' && first != u'-')
        return false;
    return text.size() == 1 || platform::DecimalNumber(text.mid(1)).has_value();
}

bool loneSign(const QString &text)
{
    const QString t = text.trimmed();
    return t == QStringLiteral("-") || t == QStringLiteral("+");
}

} // namespace

// The order is fixed by StaticColourByte: positions 0 to 3 are combined with a background, 4 to 9
// pick a preset.
QStringList BrightnessItems()
{
    return {QStringLiteral("⒈字符最亮"),   QStringLiteral("⒉字符较亮"),
            QStringLiteral("⒊字符较暗"),   QStringLiteral("⒋字符最暗"),
            QStringLiteral("⒌浅黄黑背景"), QStringLiteral("⒍深黄黑背景"),
            QStringLiteral("⒎浅黄绿背景"), QStringLiteral("⒏深黄绿背景"),
            QStringLiteral("⒐浅黄无背景"), QStringLiteral("⒑深黄无背景")};
}

QStringList BackgroundItems()
{
    return {QStringLiteral("⒈蓝透明背景A"), QStringLiteral("⒉蓝透明背景B"),
            QStringLiteral("⒊蓝透明背景C"), QStringLiteral("⒋蓝透明背景D"),
            QStringLiteral("⒌绿透明背景A"), QStringLiteral("⒍绿透明背景B"),
            QStringLiteral("⒎绿透明背景C"), QStringLiteral("⒏绿透明背景D"),
            QStringLiteral("⒐灰透明背景A"), QStringLiteral("⒑灰透明背景B"),
            QStringLiteral("⒒灰透明背景C"), QStringLiteral("⒓灰透明背景D"),
            QStringLiteral("⒔蓝背景覆盖"),  QStringLiteral("⒕绿背景覆盖"),
            QStringLiteral("⒖灰背景覆盖"),  QStringLiteral("⒗黑背景覆盖"),
            QStringLiteral("⒘无背景全透明")};
}

std::optional<quint8> StaticColourByte(int brightnessIndex, int backgroundIndex)
{
    const int presets = int(std::size(kYellowPresets));
    // Presets are tested first so that they work even with no background chosen: position 5 gives
    // kYellowPresets[1], 77, whatever backgroundIndex holds.
    if (brightnessIndex >= kBrightnessSteps && brightnessIndex < kBrightnessSteps + presets)
        return kYellowPresets[brightnessIndex - kBrightnessSteps];
    if (brightnessIndex < 0 || brightnessIndex >= kBrightnessSteps || backgroundIndex < 0
        || backgroundIndex >= kBackgrounds)
        return std::nullopt;
    return devlink::ColourByte(brightnessIndex, backgroundIndex);
}

// Checks the upper limit alone; a negative number passes here and is refused by
// ReadDisplayParameters.
std::optional<BoxRefusal> CheckVerticalPosition(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto value = platform::WholeNumber(text);
    if (!value)
        return BoxRefusal{kPositionNotNumberText, kPositionResetText};
    if (*value > kMaxVerticalPosition)
        return BoxRefusal{kPositionTooLargeText, kPositionResetText};
    return std::nullopt;
}

// Works like CheckVerticalPosition, negative numbers included, but resets the box to "0".
std::optional<BoxRefusal> CheckDisplaySeconds(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto value = platform::WholeNumber(text);
    if (!value)
        return BoxRefusal{kSecondsNotNumberText, QStringLiteral("0")};
    if (*value > kMaxDisplaySeconds)
        return BoxRefusal{kSecondsTooLargeText, QStringLiteral("0")};
    return std::nullopt;
}

std::optional<BoxRefusal> CheckGreyAdjust(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A readable number is judged by its range and never reaches the sign test, so 651 is refused
    // as out of range, not as a non-number.
    if (const auto value = platform::WholeNumber(text)) {
        if (std::abs(*value) > kMaxGreyAdjust)
            return BoxRefusal{kGreyOutOfRangeText, QString()};
        return std::nullopt;
    }
    if (signOnTheWay(text))
        return std::nullopt;
    return BoxRefusal{kGreyNotNumberText, QString()};
}

DisplayParametersResult ReadDisplayParameters(const DisplayParameterTexts &texts)
{
    DisplayParameters p;

    // No change check guards the offset: a fraction or anything off the byte
    // would go out wrapped.
    const auto offset = platform::DecimalNumber(texts.horizontalOffset);
    // The offset travels in one byte: 0 and 255 pass, while 8.5, -1 and 256 are refused.
    if (!offset || *offset != std::floor(*offset) || *offset < 0 || *offset > 255)
        return {std::nullopt, kOffsetText};
    p.placement.horizontalOffset = quint8(*offset);

    // The change check passes an empty text, which would leave the dereference below without a
    // value.
    if (texts.verticalPosition.trimmed().isEmpty())
        return {std::nullopt, kPositionEmptyText};
    if (const auto refusal = CheckVerticalPosition(texts.verticalPosition))
        return {std::nullopt, refusal->message};
    const qint64 position = *platform::WholeNumber(texts.verticalPosition);
    if (position < 0)
        return {std::nullopt, kPositionNegativeText};
    // Fits 16 bits, since the value is now known to be 0 to 590.
    p.placement.verticalPosition = quint16(position);

    const auto colour = StaticColourByte(texts.brightness, texts.background);
    if (!colour)
        return {std::nullopt, kNoColourText};
    p.placement.colour = *colour;

    // A blank box skips the block and keeps the default of 0 seconds. The upper limit of 60000
    // stays below the 65535 that quint16 can hold.
    if (!texts.displaySeconds.trimmed().isEmpty()) {
        if (const auto refusal = CheckDisplaySeconds(texts.displaySeconds))
            return {std::nullopt, refusal->message};
        const qint64 seconds = *platform::WholeNumber(texts.displaySeconds);
        if (seconds < 0)
            return {std::nullopt, kSecondsNegativeText};
        p.displaySeconds = quint16(seconds);
    }

    // An empty box and a sign with no digits yet count as no adjust; what
    // else slipped past the change check cannot be read as a number.
    if (!texts.greyAdjust.trimmed().isEmpty() && !loneSign(texts.greyAdjust)) {
        const auto grey = platform::WholeNumber(texts.greyAdjust);
        if (!grey)
            return {std::nullopt, kGreyNotNumberText};
        if (std::abs(*grey) > kMaxGreyAdjust)
            return {std::nullopt, kGreyOutOfRangeText};
    }
    // Dereferenced without a test because the block above has refused each text for which
    // GreyAdjustValue returns nothing. The two must keep the same conditions; a stricter rule
    // added to just one would break this line.
    p.greyAdjust = *GreyAdjustValue(texts.greyAdjust);
    return {p, QString()};
}

// Gives no reason for a refusal, which is why ReadDisplayParameters repeats the tests to choose
// its message. "-" gives 0, "-650" gives -650 and "651" gives nothing.
std::optional<int> GreyAdjustValue(const QString &text)
{
    if (text.trimmed().isEmpty() || loneSign(text))
        return 0;
    const auto grey = platform::WholeNumber(text);
    if (!grey || std::abs(*grey) > kMaxGreyAdjust)
        return std::nullopt;
    return int(*grey);
}

} // namespace pictures
