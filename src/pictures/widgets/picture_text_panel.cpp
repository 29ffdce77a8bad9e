/*
 * Lets the operator write a message, choose its look and slot, and download it or a picture, with
 * a live preview. Changes to the text, font, size, offset, zoom or bold start a short timer whose
 * end renders the message. Both downloads first check the list choices in target(), then run while
 * the host is marked busy, and report a recorded slot through afterDownload. A downloaded picture
 * takes over the preview until the next refresh. Text is kept with CR LF outside the edit box and
 * converted on the way in and out.
 */
#include "pictures/widgets/picture_text_panel.h"

#include "link/destination.h"
#include "pictures/picture_lists.h"
#include "pictures/widgets/dot_preview.h"
#include "pictures/widgets/panel_controls.h"
#include "platform/dialogs.h"
#include "settings/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace pictures {

namespace {
// Typing refreshes the preview at most this often.
constexpr int kPreviewDelayMs = 60;

// Signals are blocked because clearing and refilling would report passing states of the list. The
// preview hears nothing of the change, so callers refresh it themselves. An index of -1 leaves no
// item chosen.
void refill(QComboBox *list, const QStringList &items, int index)
{
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(index);
}
} // namespace

PictureTextPanel::PictureTextPanel(operation::OperationContext &ctx, widgets::PanelHost host, QWidget *parent)
    : QGroupBox(kPictureTextCaption, parent), ctx_(ctx), host_(std::move(host))
{
    setObjectName(QStringLiteral("Frame10"));

    message_ = new QPlainTextEdit(this);
    message_->setObjectName(QStringLiteral("Text7"));
    message_->setTabChangesFocus(true);
    message_->setLineWrapMode(QPlainTextEdit::NoWrap);
    message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    message_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    message_->setGeometry(px(8, 20, 400, 102));
    connect(message_, &QPlainTextEdit::textChanged, this, &PictureTextPanel::schedulePreview);

    addLabel(QStringLiteral("字符大小"), this, px(420, 22, 80, 18));
    size_ = addList("Combo10_0", MessageSizeItems(), true, this, px(502, 20, 114, 22));
    addLabel(QStringLiteral("字符垂直调整"), this, px(420, 48, 80, 18));
    offset_ = addList("Combo10_1", MessageOffsetItems(), true, this, px(502, 46, 114, 22));
    offset_->setCurrentIndex(kMessageNoChangeIndex);
    addLabel(QStringLiteral("缩放"), this, px(420, 74, 80, 18));
    zoom_ = addList("Combo10_2", MessageZoomItems(), true, this, px(502, 72, 114, 22));
    zoom_->setCurrentIndex(kMessageNoChangeIndex);
    addLabel(QStringLiteral("保存位置"), this, px(420, 100, 80, 18));
    slot_ = addList("Combo10_3", MessageSlotItems(), true, this, px(502, 98, 114, 22));

    addLabel(QStringLiteral("字体"), this, px(8, 130, 30, 18));
    font_ = addList("Combo11", {}, false, this, px(40, 128, 200, 22));
    bold_ = new QCheckBox(QStringLiteral("粗体"), this);
    bold_->setObjectName(QStringLiteral("Check1"));
    bold_->setGeometry(px(248, 128, 56, 22));
    showAtOnce_ = new QCheckBox(QStringLiteral("下载完毕立即显示"), this);
    showAtOnce_->setObjectName(QStringLiteral("Check3"));
    showAtOnce_->setGeometry(px(306, 128, 140, 22));
    showAtOnce_->setChecked(true);

    auto *text = new QPushButton(QStringLiteral("下载字符"), this);
    text->setObjectName(QStringLiteral("Command2"));
    text->setGeometry(px(454, 126, 78, 26));
    connect(text, &QPushButton::clicked, this, &PictureTextPanel::downloadText);
    auto *picture = new QPushButton(QStringLiteral("下载图片"), this);
    picture->setObjectName(QStringLiteral("Command24"));
    picture->setGeometry(px(538, 126, 78, 26));
    connect(picture, &QPushButton::clicked, this, &PictureTextPanel::downloadPicture);

    preview_ = new DotPreview(this);
    preview_->setGeometry(px(8, 156, 608, 73));
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(kPreviewDelayMs);
    connect(previewTimer_, &QTimer::timeout, this, &PictureTextPanel::updatePreviewNow);
    for (QComboBox *list : {size_, offset_, zoom_, font_})
        connect(list, &QComboBox::currentTextChanged, this, &PictureTextPanel::schedulePreview);
    connect(bold_, &QCheckBox::toggled, this, &PictureTextPanel::schedulePreview);

    resize(px(0, 0, 624, 233).size());
    // Comes last because the text change calls schedulePreview, which needs the timer to exist.
    setMessageText(kDefaultMessageText);
}

void PictureTextPanel::open()
{
    // Before a message has been recorded, the box keeps what it holds.
    if (!lastMessage_.isEmpty())
        setMessageText(lastMessage_);
    refill(offset_, MessageOffsetItems(), kMessageNoChangeIndex);
    refill(zoom_, MessageZoomItems(), kMessageNoChangeIndex);
    slot_->setCurrentIndex(0);
    // Covers the muted refills above and stops the timer that restoring the text may have started,
    // so the message is rendered once.
    updatePreviewNow();
}

void PictureTextPanel::focusText()
{
    message_->setFocus();
}

void PictureTextPanel::setFontItems(const QStringList &items)
{
    refill(font_, items, items.isEmpty() ? -1 : 0);
    schedulePreview();
}

// Disabling a list leaves its chosen entry in place, and style() still reads it.
void PictureTextPanel::setAdjustmentsAllowed(bool allowed)
{
    offset_->setEnabled(allowed);
    zoom_->setEnabled(allowed);
}

QString PictureTextPanel::messageText() const
{
    return settings::toCrLf(message_->toPlainText());
}

void PictureTextPanel::setMessageText(const QString &crlfText)
{
    message_->setPlainText(settings::fromCrLf(crlfText));
}

// Reads the controls without judging them. A typed entry that is not in its list has position -1,
// which would turn into a false zoom or offset here, so the result is meaningful only once
// CheckSlotChoices has accepted the same lists.
MessageStyle PictureTextPanel::style() const
{
    MessageStyle s;
    s.fontName = font_->currentText();
    s.cellSize = MessageCellSize(ListIndex(size_) == 1);
    // Positions count from the no-change entry: that entry gives 0, the one after it 1, the one
    // before it -1.
    s.zoom = ListIndex(zoom_) - kMessageNoChangeIndex;
    s.verticalOffset = ListIndex(offset_) - kMessageNoChangeIndex;
    s.bold = bold_->isChecked();
    return s;
}

// Shows the refusal to the operator and returns nothing, so a caller just has to stop. The size,
// offset and zoom lists are checked here too, which is what lets downloadText use style()
// afterwards.
std::optional<SlotTarget> PictureTextPanel::target()
{
    if (const auto refusal = CheckSlotChoices(ListIndex(size_), ListIndex(offset_), ListIndex(zoom_),
                                              ListIndex(slot_))) {
        ctx_.dialogs.message(devlink::kErrorTitle, *refusal, platform::MessageIcon::Error);
        return std::nullopt;
    }
    SlotTarget t;
    t.small = ListIndex(size_) == 1;
    // List positions start at 0, slots at 1: the first entry is slot 1.
    t.slot = ListIndex(slot_) + 1;
    t.showAtOnce = showAtOnce_->isChecked();
    return t;
}

void PictureTextPanel::downloadText()
{
    const auto slotTarget = target();
    if (!slotTarget)
        return;
    const MessageStyle s = style();
    SlotTextRequest request;
    request.text = messageText();
    request.fontName = s.fontName;
    request.zoom = s.zoom;
    request.verticalOffset = s.verticalOffset;
    request.bold = s.bold;
    request.target = *slotTarget;
    request.destination = host_.destination();
    SlotDownloadResult result;
    {
        // The inner block ends the busy state before the text box is updated and the onRecorded_
        // callback runs.
        widgets::HostBusy busy(host_);
        result = DownloadSlotText(ctx_, request);
    }
    // The download may hand back a different text. An equal one is not set again, since
    // setPlainText would lose the cursor position and the undo history.
    if (messageText() != result.messageText)
        setMessageText(result.messageText);
    // A download that recorded nothing leaves the earlier message as the one open() brings back.
    if (result.recorded)
        lastMessage_ = result.messageText;
    afterDownload(result, slotTarget->small);
}

void PictureTextPanel::downloadPicture()
{
    const auto slotTarget = target();
    if (!slotTarget)
        return;
    SlotDownloadResult result;
    {
        widgets::HostBusy busy(host_);
        result = DownloadPictureToSlot(ctx_, {*slotTarget, host_.destination()});
    }
    afterDownload(result, slotTarget->small);
    // Without cells the preview stays on the message. With them, a refresh still waiting on the
    // timer has to be stopped, or it would put the message back over the picture within 60 ms.
    if (!result.cells.isEmpty()) {
        // The picture as the slot holds it, until the message changes again.
        previewTimer_->stop();
        preview_->showCells(result.imageSize.height(), result.imageSize.width(), result.cells);
    }
}

void PictureTextPanel::afterDownload(const SlotDownloadResult &result, bool small)
{
    if (result.recorded && onRecorded_)
        onRecorded_(small, result.summary);
}

// A running timer is not restarted, so steady typing still gets a new preview about every 60 ms
// instead of waiting for a pause.
void PictureTextPanel::schedulePreview()
{
    // Coalesces a burst of keystrokes into one rendering.
    if (!previewTimer_->isActive())
        previewTimer_->start();
}

void PictureTextPanel::updatePreviewNow()
{
    previewTimer_->stop();
    const MessageStyle s = style();
    // The style above was read before this check, but it is not used when the choices are refused.
    if (const auto refusal = CheckSlotChoices(ListIndex(size_), ListIndex(offset_), ListIndex(zoom_),
                                              ListIndex(slot_))) {
        preview_->showNothing(*refusal);
        return;
    }
    // A non-empty message means there are no cells to show, and it becomes the caption instead.
    const MessageBits bits = RenderSlotMessageBits(messageText(), s);
    if (!bits.message.isEmpty())
        preview_->showNothing(bits.message);
    else
        preview_->showCells(s.cellSize, bits.size.width(), bits.cells);
}

} // namespace pictures
