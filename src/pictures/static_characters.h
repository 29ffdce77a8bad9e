#pragma once
// The logo text of the static logo panel: its horizontal and vertical
// arrangement, the change check of the dot size, "字符下载" (the text rendered and sent as a static
// picture, 0x88) and "修改显示参数" (placement and colour only, 0x8B).

#include "link/destination.h"
#include "operation/operation_context.h"
#include "pictures/static_display.h"

#include <QtCore/QSize>
#include <QByteArray>
#include <QString>
#include <optional>

namespace pictures {

// --- Arrangement ------------------------------------------------------------

// The text laid out in columns, read top to bottom, the first line becoming
// the right-most column. Lines are first padded with spaces to the longest;
// a line holding any double-byte character is made full-width (padding
// included) so that its characters fill whole cells. The new lines are
// joined with CR LF, with none after the last.
QString VerticalLogoText(const QString &text);

// The ASCII characters of the text as their full-width forms, the space as
// the ideographic space; everything else unchanged.
QString FullWidth(const QString &text);

// The logo text box and what the panel keeps beside it.
struct LogoTextState {
    QString text;              // RichTextBox4
    QString renderSource;      // Text13: what "字符下载" renders
    QString savedHorizontal;   // the text before the vertical arrangement
    bool vertical = false;     // box read-only, "文字纵排" disabled
    bool operator==(const LogoTextState &) const = default;
};

// The panel opened: the box's text becomes the render source and the saved
// horizontal text (the vertical text too, when that is what the box shows).
LogoTextState OpenLogoText(LogoTextState state);
// The operator typed into the box.
LogoTextState EditLogoText(LogoTextState state, const QString &text);
// "文字纵排".
LogoTextState ArrangeVertically(LogoTextState state);
// "文字横排": the saved text back in the box and the render source.
LogoTextState ArrangeHorizontally(LogoTextState state);

// --- Change checks ----------------------------------------------------------

inline const QString kDefaultDotSize = QStringLiteral("32");
inline constexpr int kMaxDotSize = 514;   // 514 x 514 is still within the pixel limit

inline const QString kDotSizeNotNumberText = QStringLiteral("输入应为数字");
inline const QString kDotSizeTooLargeText =
    QStringLiteral("字符原形最大点阵不能超过512*512，最大像素不能超过265216");
inline const QString kDotSizeEmptyText = QStringLiteral("请输入字符点阵");
inline const QString kDotSizeTooSmallText = QStringLiteral("字符点阵必须大于0");
// The lists accept typing; a typed entry has no place in them.
inline const QString kNoLineSpacingText = QStringLiteral("请选择行距");
inline const QString kNoShiftText = QStringLiteral("请选择字符垂直调整");
inline const QString kNoExtraHeightText = QStringLiteral("请选择增高");

// Text12, on every change; an empty box passes while the operator types.
std::optional<BoxRefusal> CheckDotSize(const QString &text);

// The dot size a download renders with, or the message (error icon, title
// "错误") that stops it: an empty box and a size below 1 cannot be drawn.
struct DotSizeResult {
    std::optional<int> dotSize;
    QString message;
};
DotSizeResult ReadDotSize(const QString &text);

// --- "字符下载" -------------------------------------------------------------

inline const QString kLogoTooWideText =
    QStringLiteral("单行字符转换成图片后宽度太大，不能大于896像素");
inline const QString kLogoTooHighText =
    QStringLiteral("字符转换成图片后图片的高度不能大于560线");
inline const QString kLogoTooManyPixelsText =
    QStringLiteral("字符转换成图片后图片太大了，图片的最大像素不能大于265216像素");

// The rendered logo against what the devices hold: width, then height, then
// pixels.
std::optional<QString> CheckLogoSize(QSize size);

// The rendering controls of the panel as they stand.
struct LogoTextControls {
    QString renderSource;
    QString dotSize = kDefaultDotSize;   // Text12
    int lineSpacing = 5;                 // Combo4: entry n is n pixels
    QString fontName;                    // Combo16
    int shiftIndex = 60;                 // Combo15: entry n shifts n - 60 steps
    int extraHeightIndex = 0;            // Combo17: entry n adds n pixels
    bool bold = true;                    // Check4
};

struct CharacterDownloadRequest {
    LogoTextControls controls;
    DisplayParameterTexts parameters;
    devlink::DestinationChoice destination;
};

struct CharacterDownloadResult {
    QString greyAdjustText;   // the box afterwards: "0" when it was empty
    bool sent = false;
};

// The click of "字符下载". Nothing opens the port before the logo is
// rendered and accepted. The panel hides its secondary window when the logo
// is refused or sent, and keeps the main window from input while the
// completion prompt shows.
CharacterDownloadResult DownloadCharacters(operation::OperationContext &ctx,
                                           const CharacterDownloadRequest &request);

// --- What the devices will show ---------------------------------------------

// The logo as "字符下载" sends it: the rendered size and its row-order bits at
// the grey adjust's threshold. message says why nothing can be shown or sent:
// a control that cannot be drawn with, or a logo beyond what the devices hold.
struct LogoBits {
    QSize size;
    QByteArray bits;
    QString message;
};
LogoBits RenderLogoBits(const LogoTextControls &controls, int greyAdjust);

// --- "修改显示参数" ----------------------------------------------------------

struct DisplayChangeRequest {
    DisplayParameterTexts parameters;
    devlink::DestinationChoice destination;
};

// The click of "修改显示参数": the 0x8B header, then the queue as a write of
// its own, each drained. True when it went out.
bool ChangeDisplayParameters(operation::OperationContext &ctx, const DisplayChangeRequest &request);

} // namespace pictures
