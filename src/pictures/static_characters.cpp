/*
 * Renders the text of the logo box as a picture and sends it to the devices, or sends them new
 * placement and colour without a picture. The box's state is a plain value: each arrangement step
 * takes a copy and returns the changed one, and the render source it keeps is what sending and
 * preview later draw. Both of these turn the raw control values into a style first, then render,
 * then hold the result against the size limits. The port is opened last, so a refused control or
 * logo sends nothing.
 */
#include "pictures/static_characters.h"

#include "link/command_frame.h"
#include "operation/port_faults.h"
#include "operation/prompts.h"
#include "pictures/glyph_bitmap.h"
#include "pictures/picture_download.h"
#include "pictures/picture_file.h"
#include "pictures/text_render.h"
#include "platform/dialogs.h"
#include "platform/gbk_codec.h"
#include "platform/number_text.h"

#include <algorithm>

namespace pictures {

namespace {

// These counts must match the lists the panel offers, since readStyle takes a list index beyond
// them as no choice made.
constexpr int kShiftEntries = 121;        // "上移60" ... "原形" ... "下移60"
constexpr int kShiftZeroEntry = 60;
constexpr int kExtraHeightEntries = 61;   // "原形", "+1" ... "+60"
constexpr int kLineSpacingEntries = 17;   // "0" ... "16"

// Wider in the code page than in characters: the line holds a double-byte
// character.
bool hasDoubleByte(const QString &line)
{
    // A GBK double-byte character is one QChar but two bytes, so "A中" gives 3 bytes against 2
    // characters, while plain ASCII gives equal sizes.
    return platform::toGbk(line).size() > line.size();
}

void showError(operation::OperationContext &ctx, const QString &text)
{
    ctx.dialogs.message(devlink::kErrorTitle, text, platform::MessageIcon::Error);
}

void showPlain(operation::OperationContext &ctx, const QString &text)
{
    ctx.dialogs.message(QString(), text, platform::MessageIcon::None);
}

// The style to render with, or the message of the first control that
// cannot be drawn with.
struct StyleResult {
    // Empty exactly when message holds a refusal.
    std::optional<LogoTextStyle> style;
    QString message;
};

// Checks the controls in a fixed order and stops at the first bad one, so the operator sees one
// message at a time. The range checks also catch a negative index.
StyleResult readStyle(const LogoTextControls &controls)
{
    const DotSizeResult dot = ReadDotSize(controls.dotSize);
    if (!dot.dotSize)
        return {std::nullopt, dot.message};
    if (controls.lineSpacing < 0 || controls.lineSpacing >= kLineSpacingEntries)
        return {std::nullopt, kNoLineSpacingText};
    if (controls.shiftIndex < 0 || controls.shiftIndex >= kShiftEntries)
        return {std::nullopt, kNoShiftText};
    if (controls.extraHeightIndex < 0 || controls.extraHeightIndex >= kExtraHeightEntries)
        return {std::nullopt, kNoExtraHeightText};
    LogoTextStyle style;
    style.fontName = controls.fontName;
    style.dotSize = *dot.dotSize;
    style.bold = controls.bold;
    style.lineSpacing = controls.lineSpacing;
    // The middle entry means no shift: index 60 gives 0, index 0 gives -60 and index 120 gives 60.
    style.shiftSteps = controls.shiftIndex - kShiftZeroEntry;
    style.extraHeight = controls.extraHeightIndex;
    return {style, QString()};
}

} // namespace

// Replaces one QChar by one QChar, so the length stays the same; VerticalLogoText relies on that
// when it indexes the widened lines. "A" (0x41) becomes 0xFF21.
QString FullWidth(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u' ')
            out += QChar(0x3000);
        else if (c.unicode() >= 0x21 && c.unicode() <= 0x7E)
            out += QChar(char16_t(c.unicode() - 0x21 + 0xFF01));
        else
            out += c;
    }
    return out;
}

// "AB" over "C" is padded to "AB" and "C ", then read by column from the last line to the first,
// giving "CA" and " B". Empty text gives an empty result.
QString VerticalLogoText(const QString &text)
{
    QStringList lines = TextLines(text);
    qsizetype longest = 0;
    for (const QString &line : lines)
        longest = std::max(longest, line.size());
    for (QString &line : lines) {
        // Every line must reach the longest length before the columns are read, or line->at(c)
        // would run past the end of a shorter one.
        line = line.leftJustified(longest, u' ');
        if (hasDoubleByte(line))
            line = FullWidth(line);
    }
    QStringList columns;
    for (qsizetype c = 0; c < longest; ++c) {
        QString column;
        // The first line ends up on the right.
        for (auto line = lines.crbegin(); line != lines.crend(); ++line)
            column += line->at(c);
        columns << column;
    }
    return columns.join(QStringLiteral("\r\n"));
}

LogoTextState OpenLogoText(LogoTextState state)
{
    state.renderSource = state.text;
    state.savedHorizontal = state.text;
    return state;
}

// Leaves the saved horizontal text and the vertical flag alone; typed changes enter the saved text
// at the next ArrangeVertically.
LogoTextState EditLogoText(LogoTextState state, const QString &text)
{
    state.text = text;
    state.renderSource = text;
    return state;
}

// Meant for text that is still horizontal: a second call in a row would save the already vertical
// text and lose the horizontal one.
LogoTextState ArrangeVertically(LogoTextState state)
{
    state.savedHorizontal = state.text;
    state.text = VerticalLogoText(state.text);
    state.renderSource = state.text;
    state.vertical = true;
    return state;
}

LogoTextState ArrangeHorizontally(LogoTextState state)
{
    state.vertical = false;
    // Copied out first because state is moved into the call below, which would leave a reference
    // to its member pointing at a moved-from string.
    const QString saved = state.savedHorizontal;
    return EditLogoText(std::move(state), saved);
}

std::optional<BoxRefusal> CheckDotSize(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto value = platform::DecimalNumber(text);
    if (!value)
        return BoxRefusal{kDotSizeNotNumberText, kDefaultDotSize};
    // Compares the square of one character with the pixel limit of a whole picture: 514 gives
    // 264196 and passes, 515 gives 265225 and is refused. A negative number can pass here;
    // ReadDotSize stops it.
    if (*value * *value > kMaxPicturePixels)
        return BoxRefusal{kDotSizeTooLargeText, kDefaultDotSize};
    return std::nullopt;
}

DotSizeResult ReadDotSize(const QString &text)
{
    // CheckDotSize lets an empty box pass, so it has to be caught before the number is
    // dereferenced below.
    if (text.trimmed().isEmpty())
        return {std::nullopt, kDotSizeEmptyText};
    if (const auto refusal = CheckDotSize(text))
        return {std::nullopt, refusal->message};
    // A fraction is drawn at the nearest whole size.
    const qint64 size = *platform::WholeNumber(text);
    // Tested after rounding, so 0.4 is refused as well as 0 and negative sizes.
    if (size < 1)
        return {std::nullopt, kDotSizeTooSmallText};
    return {int(size), QString()};
}

// The pixel limit is needed beside the two side limits: a logo 896 wide reaches 265216 pixels at a
// height of 296, well before 560.
std::optional<QString> CheckLogoSize(QSize size)
{
    if (size.width() > kMaxPictureWidth)
        return kLogoTooWideText;
    if (size.height() > kMaxPictureHeight)
        return kLogoTooHighText;
    if (qint64(size.width()) * size.height() > kMaxPicturePixels)
        return kLogoTooManyPixelsText;
    return std::nullopt;
}

CharacterDownloadResult DownloadCharacters(operation::OperationContext &ctx,
                                           const CharacterDownloadRequest &request)
{
    CharacterDownloadResult result;
    DisplayParameterTexts texts = request.parameters;
    if (texts.greyAdjust.isEmpty())
        texts.greyAdjust = QStringLiteral("0");
    // Set before the first possible return, so the caller can update the box even when the
    // download is refused.
    result.greyAdjustText = texts.greyAdjust;

    const StyleResult style = readStyle(request.controls);
    if (!style.style) {
        showError(ctx, style.message);
        return result;
    }
    const DisplayParametersResult parameters = ReadDisplayParameters(texts);
    if (!parameters.parameters) {
        showError(ctx, parameters.message);
        return result;
    }

    ctx.prompts.ShowPrompt(operation::kSendingText);
    const QImage logo = RenderLogoText(TextLines(request.controls.renderSource), *style.style);
    // A logo the renderer could not even allocate is far beyond the limits.
    const std::optional<QString> refusal =
        logo.isNull() ? std::optional<QString>(kLogoTooManyPixelsText) : CheckLogoSize(logo.size());
    if (refusal) {
        // The prompt is taken down before a message box opens; each early exit from here on has to
        // hide it too.
        ctx.prompts.HidePrompt();
        showPlain(ctx, *refusal);
        return result;
    }

    ctx.prompts.ShowPrompt(operation::kSendingText);
    const devlink::DestinationResult resolved = devlink::ResolveDestination(request.destination);
    if (!resolved.destination) {
        ctx.prompts.HidePrompt();
        ctx.dialogs.message(resolved.title, resolved.message, platform::MessageIcon::Error);
        return result;
    }
    const StaticPictureFrame frame =
        BuildStaticPictureFrame(*resolved.destination, logo, *parameters.parameters);

    devlink::PortSession session = operation::PortSessionFor(ctx);
    // The short circuit stops at the first step that fails, and sent stays false. The drain comes
    // before the done prompt so that it does not appear while bytes are still waiting to go out.
    if (!session.open() || !session.write({{frame.header, 20}, {frame.bitmap}}) || !session.drain()) {
        ctx.prompts.HidePrompt();
        return result;
    }
    ctx.prompts.FlashPrompt(operation::kDoneText, 2000);
    // A failing close still counts as not sent, although the done prompt has been shown by then.
    result.sent = session.close();
    return result;
}

// Follows the same style, render and size checks as DownloadCharacters but touches neither prompts
// nor port, and takes the grey adjust as a number already read.
LogoBits RenderLogoBits(const LogoTextControls &controls, int greyAdjust)
{
    const StyleResult style = readStyle(controls);
    if (!style.style)
        return {{}, {}, style.message};
    const QStringList lines = TextLines(controls.renderSource);
    // The height is known before drawing; a logo too high for the devices is
    // not worth a canvas that size.
    const LogoTextStyle &s = *style.style;
    // Spacing lies between lines only, hence one is taken off: two lines of 32 dots with spacing 5
    // and no extra height give 37 x 2 - 5 = 69.
    const qint64 height = qint64(s.dotSize + s.lineSpacing) * lines.size() + s.extraHeight - s.lineSpacing;
    if (height > kMaxPictureHeight)
        return {{}, {}, kLogoTooHighText};
    const QImage logo = RenderLogoText(lines, s);
    if (logo.isNull())
        return {{}, {}, kLogoTooManyPixelsText};
    // Here the size is returned along with the refusal, since the logo was drawn; the bits stay
    // empty.
    if (const auto refusal = CheckLogoSize(logo.size()))
        return {logo.size(), {}, *refusal};
    return {logo.size(), PackRows(logo, DarknessThreshold(greyAdjust)), QString()};
}

bool ChangeDisplayParameters(operation::OperationContext &ctx, const DisplayChangeRequest &request)
{
    const std::optional<devlink::Destination> destination =
        operation::ResolveOrTell(ctx, request.destination);
    if (!destination)
        return false;
    // Reads the whole set of boxes, so an unreadable grey adjust or time also stops the change,
    // though just the placement is sent.
    const DisplayParametersResult parameters = ReadDisplayParameters(request.parameters);
    if (!parameters.parameters) {
        showError(ctx, parameters.message);
        return false;
    }

    QList<devlink::FramePart> parts{
        {devlink::StaticDisplayParametersHeader(*destination, parameters.parameters->placement),
         0, true}};
    // With an empty queue the header goes out alone.
    if (destination->queueCount() != 0)
        parts.append({devlink::QueueBlock(*destination), 0, true});

    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open() || !session.write(parts))
        return false;
    // Unlike DownloadCharacters, the done prompt waits for the close, so a port that fails to
    // close shows no completion.
    if (!session.close())
        return false;
    ctx.prompts.FlashPrompt(operation::kDoneText, 1000);
    return true;
}

} // namespace pictures
