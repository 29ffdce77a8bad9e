/*
 * Edits the static logo's text and look, previews the result, and downloads the logo, a picture or
 * the display parameters alone. The text lives in state_, not in the edit box: typing, opening and
 * arranging each compute a new state and pass it to applyState, which brings the boxes and buttons
 * in line with it. Rendering and downloads take their values from controls() and displayTexts(),
 * while params() and setParams() save and restore the settings as texts and list positions.
 * Changes that affect the picture start a short timer that refreshes the preview.
 */
#include "pictures/widgets/static_logo_panel.h"

#include "pictures/picture_download.h"
#include "pictures/picture_lists.h"
#include "pictures/widgets/dot_preview.h"
#include "pictures/widgets/panel_controls.h"
#include "settings/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>

namespace pictures {

namespace {
// Typing refreshes the preview at most this often.
constexpr int kPreviewDelayMs = 60;

// Position and spacing are the same number, from 0 to 16, so a list position can be used directly
// as pixels.
QStringList lineSpacingItems()
{
    QStringList items;
    for (int s = 0; s <= 16; ++s)
        items << QString::number(s);
    return items;
}

int boolIndex(bool on)
{
    return on ? 1 : 0;
}
} // namespace

StaticLogoPanel::StaticLogoPanel(operation::OperationContext &ctx, widgets::PanelHost host,
                                 QPlainTextEdit *renderSource, QWidget *parent)
    : QGroupBox(kStaticLogoCaption, parent), ctx_(ctx), host_(std::move(host)),
      renderSource_(renderSource)
{
    setObjectName(QStringLiteral("Frame12"));

    logoBox_ = new QPlainTextEdit(this);
    logoBox_->setObjectName(QStringLiteral("RichTextBox4"));
    logoBox_->setTabChangesFocus(true);
    logoBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    logoBox_->setGeometry(px(8, 20, 290, 78));
    connect(logoBox_, &QPlainTextEdit::textChanged, this, &StaticLogoPanel::onLogoEdited);

    horizontal_ = new QRadioButton(QStringLiteral("文字横排"), this);
    horizontal_->setObjectName(QStringLiteral("Option5_0"));
    horizontal_->setGeometry(px(308, 20, 84, 22));
    horizontal_->setChecked(true);
    vertical_ = new QRadioButton(QStringLiteral("文字纵排"), this);
    vertical_->setObjectName(QStringLiteral("Option5_1"));
    vertical_->setGeometry(px(396, 20, 84, 22));
    // Connected to clicked and not to toggled: applyState checks these buttons from code, which
    // raises toggled but not clicked, so it does not start another arrangement.
    connect(horizontal_, &QRadioButton::clicked, this, &StaticLogoPanel::arrangeHorizontally);
    connect(vertical_, &QRadioButton::clicked, this, &StaticLogoPanel::arrangeVertically);
    bold_ = new QCheckBox(QStringLiteral("粗体"), this);
    bold_->setObjectName(QStringLiteral("Check4"));
    bold_->setGeometry(px(488, 20, 64, 22));
    bold_->setChecked(true);

    addLabel(QStringLiteral("字体"), this, px(308, 48, 34, 18));
    font_ = addList("Combo16", {}, false, this, px(344, 46, 272, 22));
    addLabel(QStringLiteral("字符点阵"), this, px(308, 74, 54, 18));
    dotSize_ = new QLineEdit(kDefaultDotSize, this);
    dotSize_->setObjectName(QStringLiteral("Text12"));
    dotSize_->setGeometry(px(364, 72, 44, 22));
    addLabel(QStringLiteral("行距"), this, px(416, 74, 28, 18));
    lineSpacing_ = addList("Combo4", lineSpacingItems(), true, this, px(446, 72, 52, 22));
    // Position 5 is a spacing of 5 pixels.
    lineSpacing_->setCurrentIndex(5);
    addLabel(QStringLiteral("增高"), this, px(506, 74, 28, 18));
    extraHeight_ = addList("Combo17", HeightItems(), true, this, px(536, 72, 80, 22));
    addLabel(QStringLiteral("字符垂直调整"), this, px(308, 100, 86, 18));
    shift_ = addList("Combo15", VerticalShiftItems(), true, this, px(396, 98, 78, 22));
    shift_->setCurrentIndex(kNoShiftIndex);

    // The display parameters.
    addLabel(QStringLiteral("显示时间"), this, px(480, 100, 54, 18));
    displaySeconds_ = new QLineEdit(kDefaultDisplaySeconds, this);
    displaySeconds_->setObjectName(QStringLiteral("Text15"));
    displaySeconds_->setGeometry(px(536, 98, 58, 22));
    addLabel(QStringLiteral("秒"), this, px(598, 100, 18, 18));
    addLabel(QStringLiteral("水平偏移"), this, px(8, 106, 54, 18));
    horizontalOffset_ = new QLineEdit(kDefaultHorizontalOffset, this);
    horizontalOffset_->setObjectName(QStringLiteral("Text22"));
    horizontalOffset_->setGeometry(px(62, 104, 36, 22));
    addLabel(QStringLiteral("垂直位移"), this, px(104, 106, 54, 18));
    verticalPosition_ = new QLineEdit(kDefaultVerticalPosition, this);
    verticalPosition_->setObjectName(QStringLiteral("Text9"));
    verticalPosition_->setGeometry(px(158, 104, 40, 22));
    addLabel(QStringLiteral("灰度调整"), this, px(204, 106, 54, 18));
    greyAdjust_ = new QLineEdit(kDefaultGreyAdjust, this);
    greyAdjust_->setObjectName(QStringLiteral("Text23"));
    greyAdjust_->setGeometry(px(258, 104, 40, 22));
    addLabel(QStringLiteral("亮度"), this, px(8, 130, 28, 18));
    brightness_ = addList("Combo27", BrightnessItems(), false, this, px(38, 128, 120, 22));
    brightness_->setCurrentIndex(kDefaultBrightness);
    addLabel(QStringLiteral("背景"), this, px(166, 130, 28, 18));
    background_ = addList("Combo13", BackgroundItems(), false, this, px(196, 128, 130, 22));
    background_->setCurrentIndex(kDefaultBackground);

    auto *characters = new QPushButton(QStringLiteral("字符下载"), this);
    characters->setObjectName(QStringLiteral("Command31"));
    characters->setGeometry(px(340, 126, 86, 26));
    connect(characters, &QPushButton::clicked, this, &StaticLogoPanel::downloadCharacters);
    auto *display = new QPushButton(QStringLiteral("修改显示参数"), this);
    display->setObjectName(QStringLiteral("Command14"));
    display->setGeometry(px(432, 126, 96, 26));
    connect(display, &QPushButton::clicked, this, &StaticLogoPanel::changeDisplayParameters);
    auto *picture = new QPushButton(QStringLiteral("图片下载"), this);
    picture->setObjectName(QStringLiteral("Command30"));
    picture->setGeometry(px(534, 126, 82, 26));
    connect(picture, &QPushButton::clicked, this, &StaticLogoPanel::downloadPicture);

    preview_ = new DotPreview(this);
    preview_->setGeometry(px(8, 156, 608, 73));
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(kPreviewDelayMs);
    connect(previewTimer_, &QTimer::timeout, this, &StaticLogoPanel::updatePreviewNow);

    platform::Dialogs &dialogs = ctx_.dialogs;
    // The checks are connected before the preview's slots below, and slots run in the order of
    // connection. A refused text has therefore been replaced before the outer change reaches
    // schedulePreview.
    AttachBoxCheck(dotSize_, CheckDotSize, dialogs);
    AttachBoxCheck(verticalPosition_, CheckVerticalPosition, dialogs);
    AttachBoxCheck(displaySeconds_, CheckDisplaySeconds, dialogs);
    AttachBoxCheck(greyAdjust_, CheckGreyAdjust, dialogs);

    // What the preview follows.
    for (QLineEdit *box : {dotSize_, greyAdjust_})
        connect(box, &QLineEdit::textChanged, this, &StaticLogoPanel::schedulePreview);
    for (QComboBox *list : {lineSpacing_, font_, shift_, extraHeight_})
        connect(list, &QComboBox::currentTextChanged, this, &StaticLogoPanel::schedulePreview);
    connect(bold_, &QCheckBox::toggled, this, &StaticLogoPanel::schedulePreview);

    resize(px(0, 0, 624, 233).size());
    // Has to stay at the end: applyState uses the edit box, both radio buttons and the preview
    // timer, and fills state_ for the first time.
    setLogoText(kDefaultLogoText);
}

// The one place where a state reaches the screen. It stores the state first, then updates the logo
// box, the render source box, the read-only look and the radio buttons, and finally schedules the
// preview.
void StaticLogoPanel::applyState(const LogoTextState &state)
{
    state_ = state;
    {
        // Without the blocker, setting the text would call onLogoEdited, which calls applyState
        // again.
        const QSignalBlocker quiet(logoBox_);
        const QString shown = settings::fromCrLf(state_.text);
        // While the operator types, the box usually holds this text already. Setting it again
        // would throw the cursor back to the start.
        if (logoBox_->toPlainText() != shown)
            logoBox_->setPlainText(shown);
    }
    // The render source box belongs to the caller and may be null; rendering reads
    // state_.renderSource, not this box.
    if (renderSource_)
        renderSource_->setPlainText(settings::fromCrLf(state_.renderSource));
    // Vertical text can be read but not edited, and it gets the window colour as background to
    // show that.
    logoBox_->setReadOnly(state_.vertical);
    QPalette p = logoBox_->palette();
    // The normal background comes from the panel's palette, because the box's own Base may still
    // be the grey of an earlier vertical state.
    p.setColor(QPalette::Base, state_.vertical ? palette().color(QPalette::Window)
                                               : palette().color(QPalette::Base));
    logoBox_->setPalette(p);
    vertical_->setEnabled(!state_.vertical);
    (state_.vertical ? vertical_ : horizontal_)->setChecked(true);
    schedulePreview();
}

// The box works with plain line feeds and the state with CR LF, so the text is converted before it
// is compared or stored.
void StaticLogoPanel::onLogoEdited()
{
    applyState(EditLogoText(state_, settings::toCrLf(logoBox_->toPlainText())));
}

void StaticLogoPanel::open()
{
    applyState(OpenLogoText(state_));
    // Renders at once and stops the timer applyState has just started.
    updatePreviewNow();
}

void StaticLogoPanel::focusText()
{
    logoBox_->setFocus();
}

void StaticLogoPanel::arrangeHorizontally()
{
    applyState(ArrangeHorizontally(state_));
}

// A text that is already vertical is left as it is, also when the call does not come from the
// button, which is disabled then.
void StaticLogoPanel::arrangeVertically()
{
    if (state_.vertical)
        return;
    applyState(ArrangeVertically(state_));
}

QString StaticLogoPanel::logoText() const
{
    return state_.text;
}

// Starts from a fresh state, so an earlier arrangement is forgotten. The shown text, the render
// source and the saved horizontal text begin equal, and the remaining fields keep their defaults.
void StaticLogoPanel::setLogoText(const QString &crlfText)
{
    LogoTextState state;
    state.text = crlfText;
    state.renderSource = crlfText;
    state.savedHorizontal = crlfText;
    applyState(state);
}

void StaticLogoPanel::setFontItems(const QStringList &items)
{
    // Keeps the clearing and refilling from being reported as font changes; the refresh is asked
    // for once, below.
    const QSignalBlocker quiet(font_);
    font_->clear();
    font_->addItems(items);
    font_->setCurrentIndex(items.isEmpty() ? -1 : 0);
    schedulePreview();
}

int StaticLogoPanel::fontCount() const
{
    return font_->count();
}

// The lists that accept typing are read by their shown text through ListIndex, so an entry that is
// none of the items arrives as -1.
LogoTextControls StaticLogoPanel::controls() const
{
    LogoTextControls c;
    c.renderSource = state_.renderSource;
    c.dotSize = dotSize_->text();
    c.lineSpacing = ListIndex(lineSpacing_);
    c.fontName = font_->currentText();
    c.shiftIndex = ListIndex(shift_);
    c.extraHeightIndex = ListIndex(extraHeight_);
    c.bold = bold_->isChecked();
    return c;
}

DisplayParameterTexts StaticLogoPanel::displayTexts() const
{
    DisplayParameterTexts t;
    t.horizontalOffset = horizontalOffset_->text();
    t.verticalPosition = verticalPosition_->text();
    t.brightness = brightness_->currentIndex();
    t.background = background_->currentIndex();
    t.greyAdjust = greyAdjust_->text();
    t.displaySeconds = displaySeconds_->text();
    return t;
}

// Lists are saved by position, so a saved font number has its meaning only in a font list with the
// same order. The display time is not stored here, and setParams leaves its box alone.
settings::StaticPictureParams StaticLogoPanel::params() const
{
    settings::StaticPictureParams p;
    p.dotSize = dotSize_->text();
    p.lineSpacing = lineSpacing_->currentIndex();
    p.font = font_->currentIndex();
    p.verticalShift = shift_->currentIndex();
    p.height = extraHeight_->currentIndex();
    p.bold = boolIndex(bold_->isChecked());
    p.horizontalOffset = horizontalOffset_->text();
    // Two names differ between the settings and the panel: verticalOffset holds the vertical
    // position box, and colour below holds the brightness list's position. setParams uses the same
    // pairs.
    p.verticalOffset = verticalPosition_->text();
    p.background = background_->currentIndex();
    p.grey = greyAdjust_->text();
    p.colour = brightness_->currentIndex();
    return p;
}

// The font list must be filled before this runs, since setFontItems goes back to the first font.
void StaticLogoPanel::setParams(const settings::StaticPictureParams &p)
{
    // Restored boxes that have a check are set quietly, so a bad saved value becomes the reset
    // text without a message box. The horizontal offset has no check and is set directly.
    SetBoxQuietly(dotSize_, p.dotSize, CheckDotSize);
    lineSpacing_->setCurrentIndex(p.lineSpacing);
    // With 10 fonts installed a saved position of 12 falls back to 0, the first font.
    font_->setCurrentIndex(p.font < font_->count() ? p.font : 0);
    shift_->setCurrentIndex(p.verticalShift);
    extraHeight_->setCurrentIndex(p.height);
    bold_->setChecked(p.bold != 0);
    horizontalOffset_->setText(p.horizontalOffset);
    SetBoxQuietly(verticalPosition_, p.verticalOffset, CheckVerticalPosition);
    background_->setCurrentIndex(p.background);
    SetBoxQuietly(greyAdjust_, p.grey, CheckGreyAdjust);
    brightness_->setCurrentIndex(p.colour);
    // The quietly set boxes raise no signals, so the preview is asked for explicitly.
    schedulePreview();
}

void StaticLogoPanel::schedulePreview()
{
    // Coalesces a burst of keystrokes into one rendering.
    if (!previewTimer_->isActive())
        previewTimer_->start();
}

void StaticLogoPanel::updatePreviewNow()
{
    previewTimer_->stop();
    // A grey adjust text that gives no value is previewed as 0.
    const LogoBits bits = RenderLogoBits(controls(), GreyAdjustValue(greyAdjust_->text()).value_or(0));
    if (!bits.message.isEmpty())
        preview_->showNothing(bits.message);
    else
        preview_->showRows(bits.size, bits.bits);
}

void StaticLogoPanel::hideSecondary()
{
    if (hideSecondary_)
        hideSecondary_();
}

void StaticLogoPanel::downloadCharacters()
{
    CharacterDownloadResult result;
    {
        widgets::HostBusy busy(host_);
        // Brings the preview up to date with the controls that are read for the download on the
        // next line.
        updatePreviewNow();
        result = DownloadCharacters(ctx_, {controls(), displayTexts(), host_.destination()});
    }
    // Set after the busy block and not quietly: a changed text goes through the box's check and
    // schedules the preview.
    greyAdjust_->setText(result.greyAdjustText);
    hideSecondary();
}

void StaticLogoPanel::changeDisplayParameters()
{
    // Stays busy to the end of the function, as no result has to be put back into the panel.
    widgets::HostBusy busy(host_);
    ChangeDisplayParameters(ctx_, {displayTexts(), host_.destination()});
}

void StaticLogoPanel::downloadPicture()
{
    PictureDownloadResult result;
    {
        widgets::HostBusy busy(host_);
        result = DownloadPicture(ctx_, {displayTexts(), host_.destination()});
    }
    // Must come before the picture is shown. A changed text starts the preview timer, which the
    // stop below cancels; in the other order the logo would replace the picture 60 ms later.
    greyAdjust_->setText(result.greyAdjustText);
    // Without a bitmap the preview goes on showing the logo.
    if (!result.bitmap.isEmpty()) {
        // The picture as it went out, until the logo's controls change again.
        previewTimer_->stop();
        preview_->showRows(result.size, result.bitmap);
    }
    hideSecondary();
}

} // namespace pictures
