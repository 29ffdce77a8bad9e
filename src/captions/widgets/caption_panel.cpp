/*
 * Lays out the caption panel, keeps the editor's text in step with a memory per mode, and turns a
 * click on a send button into one SendCaption call. The two layout methods set mode_ before
 * touching the editor, because a text change is stored in memory_ under mode_. send() takes a
 * snapshot of the controls; a result that carries seconds starts countdown_ and countdownTimer_
 * together, and countdownTick() then writes the remaining time into the box the seconds were typed
 * in. The static options live in their controls and are gathered or set as one StaticOptionValues.
 */
#include "captions/widgets/caption_panel.h"

#include "captions/caption_send.h"
#include "captions/widgets/number_box_widget.h"
#include "link/destination.h"
#include "platform/dialogs.h"
#include "settings/settings_store.h"
#include "widgets/twips.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace captions {

using widgets::twips;
using widgets::twipsRect;

namespace {
// Places inside the panel, in twips. The editor's top left corner stays put;
// its size and the buttons' places change with the layout.
constexpr int kEditorLeft = 120;
constexpr int kEditorTop = 300;
constexpr int kButtonLeft = 7400;
// The countdown's light red.
const QColor kCountdownColour(255, 128, 128);

QLabel *label(const QString &text, QWidget *parent, const QRect &place)
{
    auto *l = new QLabel(text, parent);
    l->setGeometry(place);
    return l;
}

QComboBox *choiceList(const char *name, const QStringList &items, QWidget *parent, const QRect &place)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    // Seventeen rows fit the whole line spacing list, "0" to "16"; the 73 horizontal offsets still
    // scroll.
    c->setMaxVisibleItems(17);
    c->setGeometry(place);
    return c;
}
} // namespace

QSize CaptionPanel::designSize()
{
    // The width is kButtonLeft plus the widest item placed there, the boot tick box: 7400 + 1840 =
    // 9240.
    return QSize(twips(9240), twips(3100));
}

CaptionPanel::CaptionPanel(operation::OperationContext &ctx, widgets::PanelHost host, QWidget *parent)
    : QWidget(parent), ctx_(ctx), host_(std::move(host))
{
    setObjectName(QStringLiteral("CaptionPanel"));
    resize(designSize());

    editor_ = new QPlainTextEdit(this);
    // Tab moves on to the buttons, as the keyboard route to the panels beyond
    // the window's edge needs; a typed tab would go out as a blank.
    editor_->setTabChangesFocus(true);
    editor_->setObjectName(QStringLiteral("RichTextBox1_0"));
    editor_->setGeometry(twipsRect(kEditorLeft, kEditorTop, 6855, 1920));
    // The editor takes its own menu route so that showEditorMenu() can add the panel's entries
    // below the standard ones.
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor_, &QPlainTextEdit::textChanged, this, &CaptionPanel::onEditorChanged);
    connect(editor_, &QWidget::customContextMenuRequested, this, &CaptionPanel::showEditorMenu);

    bootCheck_ = new QCheckBox(kBootOptionCaption, this);
    bootCheck_->setObjectName(QStringLiteral("Check5"));
    bootCheck_->setGeometry(twipsRect(kButtonLeft, kEditorTop, 1840, 300));
    // onBootToggled() uses sendButtons_[0], which is created further down, so the box must not be
    // ticked before then.
    connect(bootCheck_, &QCheckBox::toggled, this, &CaptionPanel::onBootToggled);

    autoCloseBox_ = new QLineEdit(QStringLiteral("0"), this);
    autoCloseBox_->setObjectName(QStringLiteral("Text18"));
    autoCloseBox_->setAlignment(Qt::AlignCenter);
    autoCloseBox_->setGeometry(twipsRect(kButtonLeft, 760, 560, 330));
    autoCloseBox_->setAutoFillBackground(true);
    // The check runs on every textChanged, so it also sees the numbers countdownTick() and send()
    // write into the box.
    AttachNumberCheck(autoCloseBox_, AutoCloseSecondsRule(), ctx_.dialogs);
    autoCloseLabel_ = label(kAutoCloseLabel, this, twipsRect(kButtonLeft + 600, 780, 1220, 300));
    autoCloseLabel_->setObjectName(QStringLiteral("autoCloseLabel"));

    countdownTimer_ = new QTimer(this);
    countdownTimer_->setObjectName(QStringLiteral("Timer4"));
    countdownTimer_->setInterval(1000);
    connect(countdownTimer_, &QTimer::timeout, this, &CaptionPanel::countdownTick);

    const QString captions[2] = {kRefreshCaption, kAppendCaption};
    for (int i = 0; i < 2; ++i) {
        sendButtons_[i] = new QPushButton(captions[i], this);
        sendButtons_[i]->setObjectName(QStringLiteral("Command25_%1").arg(i));
        // i is copied into the lambda: button 0 refreshes and button 1 appends, and send() passes
        // that number on in the request.
        connect(sendButtons_[i], &QPushButton::clicked, this, [this, i] { send(i); });
    }
    // Where start-up leaves them until the first layout.
    sendButtons_[0]->setGeometry(twipsRect(kButtonLeft, 1500, 1600, 600));
    sendButtons_[1]->setGeometry(twipsRect(kButtonLeft, 2500, 1600, 500));

    buildOptionsStrip();

    secondEditor_ = new QPlainTextEdit(this);
    secondEditor_->setObjectName(QStringLiteral("RichTextBox1_1"));
    secondEditor_->hide();

    messageList_ = new QTreeWidget(this);
    messageList_->setObjectName(QStringLiteral("ListView2"));
    messageList_->setRootIsDecorated(false);
    messageList_->setHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("信息内容 >>> 提示：双击指定内容可直接发送显示")});
    messageList_->header()->resizeSection(0, twips(600));
    messageList_->header()->resizeSection(1, twips(5300));
    messageList_->setGeometry(twipsRect(kEditorLeft + 100, kEditorTop + 800, 6855 + 100, 2000));
    messageList_->hide();

    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void CaptionPanel::buildOptionsStrip()
{
    optionsStrip_ = new QFrame(this);
    optionsStrip_->setObjectName(QStringLiteral("Frame7"));
    optionsStrip_->setFrameShape(QFrame::StyledPanel);
    optionsStrip_->setAutoFillBackground(true);
    QPalette p = optionsStrip_->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Midlight));
    optionsStrip_->setPalette(p);
    optionsStrip_->setGeometry(twipsRect(kEditorLeft, 1720, 6500, 1150));

    QWidget *s = optionsStrip_;
    label(QStringLiteral("行距"), s, twipsRect(120, 160, 480, 300));
    lineSpacing_ = choiceList("Combo5", LineSpacingItems(), s, twipsRect(600, 120, 900, 330));
    label(QStringLiteral("水平偏移"), s, twipsRect(1700, 160, 900, 300));
    horizontalOffset_ = choiceList("Combo25", HorizontalOffsetItems(), s, twipsRect(2600, 120, 900, 330));
    label(QStringLiteral("垂直位置"), s, twipsRect(3700, 160, 900, 300));
    verticalPosition_ = new QLineEdit(s);
    verticalPosition_->setObjectName(QStringLiteral("Text21"));
    verticalPosition_->setAlignment(Qt::AlignCenter);
    verticalPosition_->setGeometry(twipsRect(4600, 120, 900, 330));
    AttachNumberCheck(verticalPosition_, VerticalPositionRule(), ctx_.dialogs);

    label(QStringLiteral("亮度"), s, twipsRect(120, 660, 480, 300));
    brightness_ = choiceList("Combo26", BrightnessItems(), s, twipsRect(600, 620, 1900, 330));
    label(QStringLiteral("背景"), s, twipsRect(2700, 660, 480, 300));
    background_ = choiceList("Combo21", BackgroundItems(), s, twipsRect(3180, 620, 2320, 330));

    // Kept in the options record only.
    bold_ = new QCheckBox(QStringLiteral("粗体"), s);
    bold_->setObjectName(QStringLiteral("Check2"));
    bold_->setGeometry(twipsRect(5600, 120, 800, 300));
    bold_->hide();
    dotSize_ = new QLineEdit(s);
    dotSize_->setObjectName(QStringLiteral("Text19"));
    dotSize_->setGeometry(twipsRect(5600, 620, 800, 330));
    dotSize_->hide();
    AttachNumberCheck(dotSize_, DotSizeRule(), ctx_.dialogs);

    // Seconds beside "秒": checked as typed, sent by nothing.
    auto *seconds = new QLineEdit(kDefaultStaticSeconds, s);
    seconds->setObjectName(QStringLiteral("Text4"));
    seconds->setAlignment(Qt::AlignCenter);
    // The same spot as dotSize_, which is hidden; only one of the two can be shown there.
    seconds->setGeometry(twipsRect(5600, 620, 520, 330));
    label(QStringLiteral("秒"), s, twipsRect(6160, 660, 300, 300));
    connect(seconds, &QLineEdit::textChanged, seconds, [this, seconds](const QString &text) {
        if (const auto message = CheckStaticSeconds(text)) {
            ctx_.dialogs.message(devlink::kErrorTitle, *message, platform::MessageIcon::Error);
            // This fires textChanged again, so the default has to pass the check itself; one that
            // failed would bring a second message.
            seconds->setText(kDefaultStaticSeconds);
        }
    });

    // Runs after every control it writes to exists; setStaticOptions() does not test them for
    // null.
    setStaticOptions(StaticOptionValues{});
    optionsStrip_->hide();
}

void CaptionPanel::applyScrollLayout(int mode)
{
    // Set first: setEditorText() below fires onEditorChanged(), which stores the text under mode_.
    // With the old value still there, the new mode's text would overwrite the old mode's memory.
    mode_ = mode;
    bootCheck_->setChecked(false);
    bootCheck_->show();
    optionsStrip_->hide();
    editor_->setGeometry(twipsRect(kEditorLeft, kEditorTop, 6855, 1920));
    editor_->setEnabled(true);
    editor_->setReadOnly(false);
    editor_->show();

    const ModeText text = ScrollModeText(memory_, mode, ctx_.settings.ReadSetting(CaptionMemory::settingsKey(mode)),
                                         editorText());
    if (text.editorText != editorText())
        setEditorText(text.editorText);
    // When the text is unchanged no textChanged fires, so this is where memory_ gets it for the
    // new mode.
    if (text.memoryTakesIt)
        memory_.setText(mode, text.editorText);

    sendButtons_[0]->setText(kRefreshCaption);
    // Append sits above refresh: it ends at 1800 + 500 = 2300, and refresh begins at 2400 and ends
    // at 3000, within the panel's 3100.
    sendButtons_[0]->setGeometry(twipsRect(kButtonLeft, 2400, 1600, 600));
    sendButtons_[1]->setGeometry(twipsRect(kButtonLeft, 1800, 1600, 500));
    sendButtons_[0]->show();
    sendButtons_[1]->show();
    messageList_->hide();
}

void CaptionPanel::applyStaticLayout(int mode)
{
    mode_ = mode;
    bootCheck_->setChecked(false);
    bootCheck_->show();
    sendButtons_[1]->hide();
    sendButtons_[1]->setGeometry(twipsRect(kButtonLeft, 1800, 955, 500));
    sendButtons_[0]->setText(kRefreshCaption);
    sendButtons_[0]->setGeometry(twipsRect(kButtonLeft, 2000, 1600, 900));
    sendButtons_[0]->show();
    editor_->setEnabled(true);
    // The shorter editor ends at 300 + 1350 = 1650, clear of the options strip at 1720; the scroll
    // layout's height of 1920 would reach 2220 and overlap it.
    editor_->setGeometry(twipsRect(kEditorLeft, kEditorTop, 6500, 1350));
    editor_->show();
    optionsStrip_->show();

    const ModeText text =
        StaticModeText(memory_, mode, ctx_.settings.ReadSetting(CaptionMemory::settingsKey(mode)));
    if (text.editorText != editorText())
        setEditorText(text.editorText);
    // Done even when the text was unchanged, since then no signal has stored it for this mode.
    memory_.setText(mode, text.editorText);

    // The controls' present values are the starting point, so a mode without a record file keeps
    // the options shown before the change.
    setStaticOptions(LoadStaticOptions(ctx_.settings, mode, staticOptions()));
}

QString CaptionPanel::editorText() const
{
    return settings::toCrLf(editor_->toPlainText());
}

void CaptionPanel::setEditorText(const QString &crlfText)
{
    editor_->setPlainText(settings::fromCrLf(crlfText));
}

void CaptionPanel::onEditorChanged()
{
    memory_.setText(mode_, editorText());
}

void CaptionPanel::onBootToggled(bool ticked)
{
    // The layouts' setChecked(false) reaches this only if the box was ticked, so they also set the
    // refresh caption themselves.
    sendButtons_[0]->setText(ticked ? kSaveAsBootCaption : kRefreshCaption);
}

void CaptionPanel::setSecondEditorText(const QString &text)
{
    secondEditor_->setPlainText(settings::fromCrLf(text));
}

QString CaptionPanel::secondEditorText() const
{
    return settings::toCrLf(secondEditor_->toPlainText());
}

StaticOptionValues CaptionPanel::staticOptions() const
{
    // The hidden bold_ and dotSize_ are read too, so the values a record loaded into them survive
    // into the next record built.
    StaticOptionValues v;
    v.lineSpacing = lineSpacing_->currentIndex();
    v.horizontalOffset = horizontalOffset_->currentIndex();
    v.verticalPosition = verticalPosition_->text();
    v.brightness = brightness_->currentIndex();
    v.background = background_->currentIndex();
    v.bold = bold_->isChecked();
    v.dotSize = dotSize_->text();
    return v;
}

void CaptionPanel::setStaticOptions(const StaticOptionValues &v)
{
    // Values are list indexes: both number lists start at "0", so a spacing of 5 is index 5.
    lineSpacing_->setCurrentIndex(v.lineSpacing);
    horizontalOffset_->setCurrentIndex(v.horizontalOffset);
    verticalPosition_->setText(v.verticalPosition);
    brightness_->setCurrentIndex(v.brightness);
    background_->setCurrentIndex(v.background);
    bold_->setChecked(v.bold);
    dotSize_->setText(v.dotSize);
}

void CaptionPanel::send(int button)
{
    CaptionSendRequest request;
    request.mode = mode_;
    request.button = button;
    request.text = editorText();
    request.boot = bootCheck_->isChecked();
    request.autoCloseText = autoCloseBox_->text();
    request.options = staticOptions();
    // A host without this callback counts as having the port list open.
    request.portListClosed = host_.portListClosed && host_.portListClosed();
    if (host_.destination)
        request.destination = host_.destination();

    CaptionSendResult result;
    {
        // The inner scope ends busy as soon as SendCaption() returns, before the window is
        // restored and the countdown starts.
        widgets::HostBusy busy(host_);
        result = SendCaption(ctx_, request, memory_);
    }
    // An empty seconds box reads as 0 once the send got past the port and
    // text checks; refused earlier, it stays as the operator left it.
    if (autoCloseBox_->text().isEmpty() && result.autoCloseText != request.autoCloseText)
        autoCloseBox_->setText(result.autoCloseText);

    if (result.sent && window()->isMinimized())
        window()->showNormal();
    if (result.countdownSeconds) {
        setCountdownBackground(true);
        // start() resets the elapsed seconds and the timer restarts its interval, so a timed send
        // during a countdown begins afresh with the new total.
        countdown_.start(*result.countdownSeconds);
        countdownTimer_->start();
    }
}

void CaptionPanel::countdownTick()
{
    const auto tick = countdown_.tick();
    if (!tick)
        return;
    autoCloseBox_->setText(QString::number(tick->shown));
    if (tick->finished) {
        countdownTimer_->stop();
        autoCloseBox_->repaint();   // the 0 is seen before the total comes back
        // The ticks have overwritten the number that was typed, so the total has to come from
        // countdown_.
        autoCloseBox_->setText(QString::number(countdown_.total()));
        setCountdownBackground(false);
    }
}

void CaptionPanel::setCountdownBackground(bool on)
{
    QPalette p = autoCloseBox_->palette();
    // The normal colour comes from the panel's palette, as the box's own still holds the red at
    // this point.
    p.setColor(QPalette::Base, on ? kCountdownColour : palette().color(QPalette::Base));
    autoCloseBox_->setPalette(p);
}

void CaptionPanel::addContextAction(const QString &caption, std::function<void()> action)
{
    auto *a = new QAction(caption, this);
    connect(a, &QAction::triggered, this, [action = std::move(action)] {
        // Calling an empty std::function would throw, so an entry without an action does nothing.
        if (action)
            action();
    });
    // addAction() serves the panel's own menu; contextActions_ serves the editor's, which
    // showEditorMenu() builds anew each time.
    addAction(a);
    contextActions_ << a;
}

void CaptionPanel::showEditorMenu(const QPoint &at)
{
    QMenu *menu = editor_->createStandardContextMenu();
    if (!contextActions_.isEmpty()) {
        menu->addSeparator();
        menu->addActions(contextActions_);
    }
    // popup() returns at once, so the menu must outlive this function and deletes itself when
    // closed. The added actions belong to the panel and stay for the next menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(editor_->mapToGlobal(at));
}

} // namespace captions
