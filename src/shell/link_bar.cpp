/*
 * Keeps the port list, the baud list and the status text in step with the link. A pick from either
 * list goes to operation::ChoosePort or ChooseBaud, and the result decides what is hidden or put
 * back. Entry 0 of the port list is the closed one, so only indexes above 0 are resolved to a
 * system port. Code that changes a list's index must call updateStatus afterwards, since nothing
 * else refreshes the label.
 */
#include "shell/link_bar.h"

#include "link/port_names.h"
#include "settings/settings_store.h"
#include "widgets/input_blocker.h"
#include "widgets/popup_list.h"
#include "widgets/twips.h"

#include <QGroupBox>
#include <QLabel>

namespace shell {

using widgets::twips;
using widgets::twipsRect;

LinkBar::LinkBar(operation::OperationContext &ctx, widgets::InputBlocker &blocker, QWidget *window)
    : QObject(window), ctx_(ctx), blocker_(blocker)
{
    portList_ = new widgets::PopupList(window);
    portList_->setObjectName(QStringLiteral("Combo1"));
    portList_->addItems(devlink::PortListItems());
    portList_->setToolTip(QStringLiteral("选择或关闭串口"));
    portList_->setEnabled(false);
    portList_->hide();
    // setCurrentIndex does not emit activated, so choosePort can move the list itself without
    // being called again.
    connect(portList_, &QComboBox::activated, this, &LinkBar::choosePort);
    // Which system port each COM entry stands for.
    connect(portList_, &QComboBox::highlighted, this, [this](int index) {
        if (index <= 0)
            return;
        // Resolved at each highlight, so the tooltip is not fixed when the list is built.
        const QString name = devlink::ResolveSystemPort(index, ctx_.settings.folder());
        portList_->setItemData(index, name.isEmpty() ? QStringLiteral("（未找到对应的系统串口）") : name,
                               Qt::ToolTipRole);
    });

    baudList_ = new widgets::PopupList(window);
    baudList_->setObjectName(QStringLiteral("Combo2"));
    baudList_->addItems(devlink::BaudListItems());
    baudList_->setCurrentIndex(7);
    baudList_->setEnabled(false);
    baudList_->hide();
    connect(baudList_, &QComboBox::activated, this, &LinkBar::chooseBaud);

    statusFrame_ = new QGroupBox(window);
    statusFrame_->setObjectName(QStringLiteral("Frame9"));
    statusFrame_->setGeometry(twipsRect(7380, 4960, 2040, 1100));
    status_ = new QLabel(statusFrame_);
    status_->setObjectName(QStringLiteral("Label25"));
    status_->setGeometry(twipsRect(60, 60, 1920, 980));
    status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    updateStatus();
}

void LinkBar::restore(const operation::LinkRestore &restore)
{
    // Without this, a first refused choice would go back to the member's initial 1 instead of the
    // restored port.
    portInUse_ = restore.portIndex;
    portList_->setCurrentIndex(restore.portIndex);
    baudList_->setCurrentIndex(restore.baudIndex);
    updateStatus();
}

int LinkBar::portIndex() const
{
    return portList_->currentIndex();
}

void LinkBar::updateStatus()
{
    const int port = portList_->currentIndex();
    // With nothing selected the index is -1, and the status reads as closed.
    const QString portItem = port >= 0 ? portList_->itemText(port) : devlink::kPortClosedItem;
    status_->setText(settings::fromCrLf(operation::LinkStatusText(portItem, baudList_->currentText())));
    if (port > 0) {
        const QString system = devlink::ResolveSystemPort(port, ctx_.settings.folder());
        status_->setToolTip(system.isEmpty() ? QString()
                                             : QStringLiteral("%1 → %2").arg(portItem, system));
    } else {
        status_->setToolTip(QString());
    }
}

void LinkBar::openPortList(const QRect &button)
{
    if (blocker_.busy())
        return;
    // Under the button, so a second click on the button cannot land on "关闭".
    portList_->popUpAt(QRect(button.left(), button.bottom() + 1 + twips(15), button.width(),
                             portList_->sizeHint().height()));
}

void LinkBar::choosePort(int index)
{
    widgets::BusyGuard busy(blocker_);
    // A caller other than the list may pass an index the list does not show yet.
    if (portList_->currentIndex() != index)
        portList_->setCurrentIndex(index);
    const auto result = operation::ChoosePort(ctx_, index, startingUp_);
    // With index 3 in use, a refused 5 puts the list back to 3. updateStatus has to come after
    // this, or the label would still name the refused port.
    if (result.stored)
        portInUse_ = index;
    else if (portList_->currentIndex() != portInUse_)
        // Refused: the list and the status show the port still in use.
        portList_->setCurrentIndex(portInUse_);
    updateStatus();
    if (result.hidePortList)
        portList_->hide();
}

void LinkBar::resetPortToClosed()
{
    portList_->setCurrentIndex(0);
    operation::ChoosePort(ctx_, 0, startingUp_);
    // Should this run while choosePort waits for its result, a refused choice then finds both the
    // list and portInUse_ at 0 and does not bring the old port back.
    portInUse_ = 0;
    updateStatus();
}

void LinkBar::showClosedForThisRun()
{
    // Unlike resetPortToClosed this does not call ChoosePort, so the closed entry is not passed on
    // as a choice.
    portList_->setCurrentIndex(0);
    portInUse_ = 0;
    updateStatus();
}

void LinkBar::openBaudList(const QPoint &at)
{
    baudList_->popUpAt(QRect(at, baudList_->sizeHint()));
}

void LinkBar::chooseBaud(int index)
{
    widgets::BusyGuard busy(blocker_);
    if (baudList_->currentIndex() != index)
        baudList_->setCurrentIndex(index);
    // The label takes the new rate before ChooseBaud runs; unlike a port, a rate is not put back
    // here whatever the result.
    updateStatus();
    const auto result = operation::ChooseBaud(ctx_, index, startingUp_);
    if (result.closeBaudList) {
        baudList_->hide();
        // The main window's openBaudList hook enables the list again before opening it.
        baudList_->setEnabled(false);
    }
}

void LinkBar::closeLists()
{
    portList_->hidePopup();
    baudList_->hidePopup();
}

} // namespace shell
