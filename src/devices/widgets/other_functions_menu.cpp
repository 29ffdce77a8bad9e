/*
 * Runs the other-functions menu: an opener label that unfolds a panel of four groups of clickable
 * items, with a help item, a last-operation label and a row of diagnostic controls. Everything but
 * the opener is made by build() on first use, so methods that touch those widgets call build()
 * first. An item is known by its label index, which picks its place, caption and action.
 * clickItem() either sends a command itself or passes the work to a hook, and afterSwitch()
 * confirms what was sent. Sending is done under HostBusy, and unset hooks are skipped.
 */
#include "devices/widgets/other_functions_menu.h"

#include "devices/display_sets.h"
#include "devices/other_functions.h"
#include "operation/prompts.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "widgets/popup_list.h"
#include "widgets/twips.h"

#include <QComboBox>
#include <QFrame>
#include <QMouseEvent>
#include <QPushButton>

namespace devices {

using widgets::twips;
using widgets::twipsRect;

namespace {

// group indexes groups_ and kGroupLefts, and row counts from 1 within the group. The help item has
// group -1, which must never be used as an index; the loop in build() stops before it.
struct ItemPlace {
    int group;
    int row;
    QString caption;
};

// By label index.
const std::array<ItemPlace, kMenuItemCount + 1> &Items()
{
    // The place in this table is the label index, not the number in the caption. That number is
    // group * 5 + row: index 8 has group 1, row 2 and so reads 7.
    static const std::array<ItemPlace, kMenuItemCount + 1> items = {{
        {2, 1, QStringLiteral("⒒ 取消间歇滚动")},
        {2, 2, QStringLiteral("⒓ 恢复间歇滚动")},
        {1, 3, QStringLiteral("⒏ 关闭字幕")},
        {1, 4, QStringLiteral("⒐ 恢复字幕")},
        {1, 5, QStringLiteral("⒑ 设备重启")},
        {0, 2, QStringLiteral("⒉ 修改波特率")},
        {0, 3, QStringLiteral("⒊ 指定地址静止字幕")},
        {0, 4, QStringLiteral("⒋ 读出设备2路参数")},
        {1, 2, QStringLiteral("⒎ 指定地址当前字幕信息")},
        {0, 5, QStringLiteral("⒌ 恢复出厂")},
        {0, 1, QStringLiteral("⒈ 修改设备地址")},
        {1, 1, QStringLiteral("⒍ 设置开机字幕显示项目")},
        {2, 3, QStringLiteral("⒔ 关闭静止字幕")},
        {2, 4, QStringLiteral("⒕ 打开静止字幕")},
        {2, 5, QStringLiteral("⒖ 打开滚动")},
        {3, 1, QStringLiteral("⒗ 关闭台标/角标")},
        {3, 2, QStringLiteral("⒘ 打开台标/角标")},
        {3, 3, QStringLiteral("⒙ 关滚动及其间歇功能")},
        {3, 4, QStringLiteral("⒚ 开滚动及其间歇功能")},
        {3, 5, QStringLiteral("⒛ 不停滚动")},
        {-1, 0, QStringLiteral("使用帮助")},
    }};
    return items;
}

// The display function of an item, 0 for the others.
quint8 FunctionOf(int labelIndex)
{
    // 0 doubles as "not a display function" in clickItem(), so a function with the value 0 could
    // not be sent by this route.
    switch (labelIndex) {
    case 0: return CancelScrollPause;
    case 1: return ScrollAndPauseOn;
    case 12: return StaticCaptionOff;
    case 13: return StaticCaptionOn;
    case 14: return ScrollOn;
    case 17: return ScrollAndPauseOff;
    case 18: return ScrollAndPauseOn;
    case 19: return ScrollWithoutEnd;
    default: return 0;
    }
}

constexpr int kGroupLefts[4] = {100, 2420, 4790, 7100};
const QString kNormalItemStyle =
    QStringLiteral("QLabel { color: palette(button-text); } QLabel:disabled { color: palette(mid); }");
const QString kHighlightStyle = QStringLiteral("color: red;");

} // namespace

MenuItemLabel::MenuItemLabel(const QString &caption, QWidget *parent) : QLabel(caption, parent)
{
    // Without tracking, Qt reports moves only while a button is held, and onHover would miss plain
    // pointer movement.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void MenuItemLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    QLabel::mousePressEvent(event);
}

void MenuItemLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs the left button pressed on this label and released inside it, so dragging off
    // cancels it. It is worked out before pressed_ is cleared below.
    const bool click = event->button() == Qt::LeftButton && pressed_ && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // Comes last, after the label has finished with the event, because the handler may open
    // dialogs or hide the label.
    if (click && isEnabled() && onClick)
        onClick();
}

void MenuItemLabel::mouseMoveEvent(QMouseEvent *event)
{
    // Fires for each move; hoverItem() returns at once when the item is already highlighted.
    if (onHover)
        onHover();
    QLabel::mouseMoveEvent(event);
}

void MenuItemLabel::enterEvent(QEnterEvent *event)
{
    if (onHover)
        onHover();
    QLabel::enterEvent(event);
}

QString MenuItemCaption(int labelIndex)
{
    if (labelIndex < 0 || labelIndex > kHelpItem)
        return {};
    return Items()[size_t(labelIndex)].caption;
}

QString LastOperationText(int labelIndex)
{
    // mid(1) drops the number, which is a single character even for two digits: "⒏ 关闭字幕" gives "
    // 关闭字幕". An index out of range gives an empty caption and leaves only the lead text.
    return QStringLiteral(" 最后一次操作 → ") + MenuItemCaption(labelIndex).mid(1);
}

OtherFunctionsMenu::OtherFunctionsMenu(operation::OperationContext &ctx, widgets::PanelHost host,
                                       QWidget *window)
    : QObject(window), ctx_(ctx), host_(std::move(host)), window_(window)
{
    opener_ = new MenuItemLabel(kOpenerDesignCaption, window);
    opener_->setObjectName(QStringLiteral("Label8"));
    QFont bold = opener_->font();
    bold.setBold(true);
    opener_->setFont(bold);
    opener_->setAlignment(Qt::AlignCenter);
    // A pale rounded shape behind the caption.
    opener_->setStyleSheet(QStringLiteral(
        "QLabel#Label8 { background: #FFF3E0; border: 1px solid #FF8000; border-radius: 8px; }"));
    // The cast is valid because opener_ was created as a MenuItemLabel above.
    static_cast<MenuItemLabel *>(opener_)->onClick = [this] { toggle(); };
}

void OtherFunctionsMenu::build()
{
    // panel_ marks the widgets as built, so repeated calls cost nothing and make no second set.
    if (panel_)
        return;
    QWidget *window = window_;
    // The opener's font is already bold; the last-operation label takes it over below.
    QFont bold = opener_->font();
    panel_ = new QFrame(window);
    panel_->setObjectName(QStringLiteral("Frame1"));
    panel_->setAutoFillBackground(true);
    QPalette palette = panel_->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Inactive, QPalette::Highlight).lighter(190));
    panel_->setPalette(palette);
    panel_->hide();

    for (int g = 0; g < 4; ++g) {
        auto *group = new QFrame(panel_);
        group->setObjectName(QStringLiteral("Frame3_%1").arg(g));
        group->setGeometry(twipsRect(kGroupLefts[g], 100, 2260, 1980));
        // The rounded background shape with its orange border.
        auto *shape = new QFrame(group);
        // Made before the items of the group, because later siblings stack above earlier ones: the
        // shape stays behind the captions and does not take their clicks.
        shape->setObjectName(QStringLiteral("Shape1_%1").arg(g));
        shape->setGeometry(twipsRect(0, 0, 2200, 1980));
        shape->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #FF8000; border-radius: 10px; }"));
        groups_[size_t(g)] = group;
    }
    for (int i = 0; i < kMenuItemCount; ++i) {
        const ItemPlace &place = Items()[size_t(i)];
        auto *item = new MenuItemLabel(place.caption, groups_[size_t(place.group)]);
        item->setObjectName(QStringLiteral("Label2_%1").arg(i));
        // Rows are 360 twips apart: row 1 starts at 120 and row 5 at 1560, ending at 1860 within
        // the group's height of 1980.
        item->setGeometry(twipsRect(120, 360 * place.row - 240, 2070, 300));
        item->setStyleSheet(kNormalItemStyle);
        item->onClick = [this, i] { clickItem(i); };
        item->onHover = [this, i] { hoverItem(i); };
        items_[size_t(i)] = item;
    }
    // The two logo switches are not offered.
    items_[15]->setEnabled(false);
    items_[16]->setEnabled(false);

    // A child of the window and not of the panel, like the last-operation label and the diagnostic
    // row, so toggle() has to show and hide each of them separately. It has no hover handler and
    // keeps its own border style.
    auto *help = new MenuItemLabel(MenuItemCaption(kHelpItem), window);
    help->setObjectName(QStringLiteral("Label2_20"));
    help->setAlignment(Qt::AlignCenter);
    help->setStyleSheet(QStringLiteral(
        "QLabel { border: 1px solid #FF8000; border-radius: 8px; color: palette(button-text); }"));
    help->onClick = [this] { clickItem(kHelpItem); };
    help->hide();
    items_[kHelpItem] = help;

    lastOperation_ = new QLabel(QStringLiteral("其它功能"), window);
    lastOperation_->setObjectName(QStringLiteral("Label19"));
    lastOperation_->setFont(bold);
    lastOperation_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lastOperation_->hide();

    displaySets_ = new widgets::PopupList(window);
    displaySets_->setObjectName(QStringLiteral("Combo20"));
    displaySets_->addItems(DisplaySetItems());
    displaySets_->setCurrentIndex(kDisplaySetCancel);
    displaySets_->setEnabled(false);
    displaySets_->hide();
    // activated fires only for a choice by the operator, also when the same entry is picked again;
    // setCurrentIndex() from code sends nothing.
    connect(displaySets_, &QComboBox::activated, this, &OtherFunctionsMenu::chooseDisplaySet);

    // The diagnostic controls stand in a row of their own above the panel:
    // the panel's foot lies below the window's edge.
    diagnostics_ = new QWidget(window);
    diagnostics_->setObjectName(QStringLiteral("DiagnosticRow"));
    diagnostics_->hide();
    videoChoices_ = new QComboBox(diagnostics_);
    videoChoices_->setObjectName(QStringLiteral("Combo28"));
    videoChoices_->addItems(VideoBackgroundItems());
    videoChoices_->setToolTip(QStringLiteral("视频背景与描边：外屏、内部底色或字符描边"));
    videoChoices_->setGeometry(twipsRect(0, 0, 1100, 300));
    videoButton_ = new QPushButton(QStringLiteral("设置"), diagnostics_);
    videoButton_->setObjectName(QStringLiteral("Command9"));
    videoButton_->setToolTip(QStringLiteral("把左边选择的视频背景或描边发给全部设备"));
    videoButton_->setGeometry(twipsRect(1160, 0, 640, 300));
    connect(videoButton_, &QPushButton::clicked, this, &OtherFunctionsMenu::sendVideoBackground);
    diagnosticSelectors_ = new QComboBox(diagnostics_);
    diagnosticSelectors_->setObjectName(QStringLiteral("Combo6"));
    for (int s = 0; s < kDiagnosticSelectorCount; ++s)
        diagnosticSelectors_->addItem(QString::number(s));
    diagnosticSelectors_->setToolTip(QStringLiteral("诊断读出的内容（0～4）"));
    diagnosticSelectors_->setGeometry(twipsRect(1980, 0, 640, 300));
    diagnosticButton_ = new QPushButton(QStringLiteral("诊断读出"), diagnostics_);
    diagnosticButton_->setObjectName(QStringLiteral("Command16"));
    diagnosticButton_->setToolTip(QStringLiteral("读出的数据以十六进制显示在字幕编辑框中，未读到时显示 Err"));
    diagnosticButton_->setGeometry(twipsRect(2680, 0, 1000, 300));
    connect(diagnosticButton_, &QPushButton::clicked, this, &OtherFunctionsMenu::readDiagnostic);
    // Called last, when all the widgets exist, and once only, since build() does not get this far
    // again.
    if (hooks_.built)
        hooks_.built();
}

void OtherFunctionsMenu::toggle()
{
    build();
    open_ = !open_;
    if (open_) {
        opener_->setText(kOpenerCloseCaption);
        // Placed anew at each opening, because the layout depends on bookTop_ and on where the
        // opener stands then.
        layOut();
        panel_->show();
        panel_->raise();
        items_[kHelpItem]->show();
        items_[kHelpItem]->raise();
        lastOperation_->show();
        lastOperation_->raise();
        diagnostics_->show();
        diagnostics_->raise();
    } else {
        opener_->setText(kOpenerOpenCaption);
        panel_->hide();
        items_[kHelpItem]->hide();
        lastOperation_->hide();
        diagnostics_->hide();
    }
    if (hooks_.toggled)
        hooks_.toggled(open_);
}

void OtherFunctionsMenu::layOut()
{
    const int top = bookTop_ + twips(200);
    panel_->setGeometry(0, top, twips(9530), twips(2550));
    // The last operation and the help item on the opener's row, the help
    // item's right edge with the last group's: the window is narrower than
    // the panel. The diagnostic row between that row and the groups.
    const QRect opener = opener_->geometry();
    // 7100 + 2200 - 1220 = 8080 twips, so the item ends at 9300, the right edge of the last
    // group's border.
    const int helpLeft = twips(kGroupLefts[3] + 2200 - 1220);
    items_[kHelpItem]->setGeometry(helpLeft, opener.top(), twips(1220), opener.height());
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. The label fills what
    // lies between 80 twips after the opener and 60 twips before the help item.
    lastOperation_->setGeometry(opener.right() + 1 + twips(80), opener.top(),
                                helpLeft - twips(60) - (opener.right() + 1 + twips(80)), opener.height());
    diagnostics_->setGeometry(twips(4500), opener.bottom() + 1 + twips(15), twips(3700), twips(300));
}

void OtherFunctionsMenu::hoverItem(int labelIndex)
{
    build();
    // Leaves out the help item, disabled items and the item already marked; for these the present
    // highlight stays.
    if (labelIndex == highlighted_ || labelIndex < 0 || labelIndex >= kMenuItemCount
        || !items_[size_t(labelIndex)]->isEnabled())
        return;
    // Must come before highlighted_ takes the new index, since it uses the old one to restore that
    // item's style. This way one item at most is red.
    clearHighlight();
    items_[size_t(labelIndex)]->setStyleSheet(kHighlightStyle);
    highlighted_ = labelIndex;
}

void OtherFunctionsMenu::clearHighlight()
{
    if (highlighted_ >= 0)
        items_[size_t(highlighted_)]->setStyleSheet(kNormalItemStyle);
    highlighted_ = -1;
}

// Takes the SwitchOutcome as an int, which callers cast to and the test below casts back.
void OtherFunctionsMenu::afterSwitch(int outcome)
{
    // "操作完成" only for what went out: a port fault has had its message.
    if (SwitchOutcome(outcome) == SwitchOutcome::Sent)
        ctx_.prompts.FlashPrompt(operation::kDoneText, 1000);
}

void OtherFunctionsMenu::clickItem(int labelIndex)
{
    build();
    if (labelIndex < 0 || labelIndex > kHelpItem || !items_[size_t(labelIndex)]->isEnabled())
        return;
    // Handled before the last-operation text is set, so opening help does not count as an
    // operation.
    if (labelIndex == kHelpItem) {
        if (hooks_.help)
            hooks_.help();
        return;
    }
    // Set before the item runs, so it names the chosen item even when a question is declined or
    // the port fails.
    lastOperation_->setText(LastOperationText(labelIndex));
    auto call = [](const std::function<void()> &hook) {
        if (hook)
            hook();
    };
    if (const quint8 function = FunctionOf(labelIndex)) {
        widgets::HostBusy busy(host_);
        afterSwitch(int(SendDisplayFunction(ctx_, host_.destination(), function)));
        return;
    }
    MenuItemLabel *item = items_[size_t(labelIndex)];
    // The item sits inside a group inside the panel, so its corner is mapped to window
    // coordinates, which the popups below are placed in.
    const QPoint itemTopLeft = item->mapTo(window_, QPoint(0, 0));
    switch (labelIndex) {
    case 2:
    case 3: {
        widgets::HostBusy busy(host_);
        // Items 2 and 3 share this branch: 2 passes false to switch the captions off, 3 passes
        // true to bring them back.
        afterSwitch(int(SendCaptionsSwitch(ctx_, host_.destination(), labelIndex == 3)));
        break;
    }
    case 4: {
        widgets::HostBusy busy(host_);
        afterSwitch(int(RestartDevices(ctx_, host_.destination())));
        break;
    }
    case 5:
        // Both questions must be accepted; declining the first skips the second, and the baud list
        // is not opened.
        if (!ctx_.dialogs.question(QString(), kBaudChangeWarningText, false)
            || !ctx_.dialogs.question(QString(), kBaudChangeLastChanceText, false))
            return;
        if (hooks_.openBaudList)
            hooks_.openBaudList(itemTopLeft + QPoint(twips(150), -twips(70)));
        break;
    case 11: {
        // build() leaves the list disabled, so it has to be enabled before it can pop up. It takes
        // its left edge from the group and its top from the item.
        displaySets_->setEnabled(true);
        const QPoint groupLeft = groups_[1]->mapTo(window_, QPoint(0, 0));
        displaySets_->popUpAt(QRect(QPoint(groupLeft.x() + twips(150), itemTopLeft.y() - twips(50)),
                                    QSize(twips(2200), displaySets_->sizeHint().height())));
        break;
    }
    case 10: call(hooks_.writeAddress); break;
    case 6: call(hooks_.readGlyph); break;
    case 7: call(hooks_.readParameters); break;
    case 9: call(hooks_.factoryReset); break;
    case 8: call(hooks_.readCaptionInfo); break;
    default: break;
    }
}

void OtherFunctionsMenu::chooseDisplaySet(int index)
{
    build();
    // From the signal the index already matches; this brings the list along when the method is
    // called directly.
    if (displaySets_->currentIndex() != index)
        displaySets_->setCurrentIndex(index);
    // Either hook answering true stops the sending, though the list keeps the new choice. An unset
    // hook counts as false.
    if ((hooks_.secondaryShown && hooks_.secondaryShown())
        || (host_.portListClosed && host_.portListClosed()))
        return;
    const auto set = BootDisplayForIndex(index);
    // An index without a display set, for which the lookup returns nothing, ends here with nothing
    // sent.
    if (!set)
        return;
    widgets::HostBusy busy(host_);
    const SwitchOutcome outcome = SendBootDisplaySet(ctx_, host_.destination(), *set);
    if (outcome == SwitchOutcome::PortFault && hooks_.hidePortList)
        hooks_.hidePortList();
    afterSwitch(int(outcome));
}

void OtherFunctionsMenu::sendVideoBackground()
{
    build();
    widgets::HostBusy busy(host_);
    // currentIndex() is -1 when nothing is chosen, which would turn into 255 as a quint8; qMax
    // makes it 0.
    SendVideoBackground(ctx_, quint8(qMax(0, videoChoices_->currentIndex())));
}

void OtherFunctionsMenu::readDiagnostic()
{
    build();
    widgets::HostBusy busy(host_);
    const QString text = ReadDiagnostic(ctx_, quint8(qMax(0, diagnosticSelectors_->currentIndex())));
    // The text goes to the editor whatever the read gave; no "done" prompt is shown for it.
    if (hooks_.showInEditor)
        hooks_.showInEditor(text);
}

} // namespace devices
