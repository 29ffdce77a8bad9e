/*
 * Offers the factory-reset options, runs the reset with them and reports the outcome to its owner.
 * The constructor wires the controls and ends in open(), which sets the starting state and can be
 * called again for each showing. choice() reads the controls at the moment carryOut() runs, so no
 * copy of the options is kept. The baud callback comes before the close callback.
 */
#include "devices/widgets/factory_reset_view.h"

#include "link/port_names.h"
#include "widgets/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace devices {

using widgets::twips;
using widgets::twipsRect;

QSize FactoryResetView::designSize()
{
    return QSize(twips(4455), twips(2895));
}

FactoryResetView::FactoryResetView(operation::OperationContext &ctx, const widgets::PanelHost &host,
                                   QWidget *parent)
    : QGroupBox(kFactoryResetFrameTitle, parent), ctx_(ctx), host_(host)
{
    setObjectName(QStringLiteral("Frame1"));
    resize(designSize());

    deleteBox_ = new QCheckBox(kDeleteBootCaptionsItem, this);
    deleteBox_->setObjectName(QStringLiteral("Check1_0"));
    deleteBox_->setGeometry(twipsRect(120, 360, 4200, 300));

    baudBox_ = new QCheckBox(kChangeBaudItem, this);
    baudBox_->setObjectName(QStringLiteral("Check1_1"));
    baudBox_->setGeometry(twipsRect(120, 840, 3240, 300));

    // This text stands only until open(), at the end of the constructor, replaces it.
    rateLabel_ = new QLabel(QStringLiteral("115200BPS"), this);
    rateLabel_->setObjectName(QStringLiteral("Label5"));
    rateLabel_->setGeometry(twipsRect(3360, 840, 1080, 300));

    rateList_ = new QComboBox(this);
    rateList_->setObjectName(QStringLiteral("Combo1"));
    rateList_->addItems(devlink::BaudListItems());
    rateList_->setGeometry(twipsRect(600, 1320, 1800, 330));
    rateList_->setEnabled(false);

    leaveButton_ = new QPushButton(QStringLiteral("退出"), this);
    leaveButton_->setObjectName(QStringLiteral("Command2_0"));
    leaveButton_->setGeometry(twipsRect(600, 2160, 1215, 435));
    okButton_ = new QPushButton(QStringLiteral("确定"), this);
    okButton_->setObjectName(QStringLiteral("Command2_1"));
    okButton_->setGeometry(twipsRect(2640, 2160, 1215, 435));

    // The tick box alone switches the rate list on and off; the list keeps its chosen index while
    // disabled.
    connect(baudBox_, &QCheckBox::toggled, rateList_, &QWidget::setEnabled);
    connect(rateList_, &QComboBox::currentIndexChanged, this,
            [this](int index) { rateLabel_->setText(RateLabelText(index)); });
    connect(leaveButton_, &QPushButton::clicked, this, [this] { leave(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { carryOut(); });
    open();
}

void FactoryResetView::open()
{
    deleteBox_->setChecked(false);
    baudBox_->setChecked(false);
    // Set directly because toggled fires only on a real change: a box that was already clear sends
    // no signal.
    rateList_->setEnabled(false);
    // Chosen even when it already stands there, so the label follows.
    rateList_->setCurrentIndex(2);
    rateLabel_->setText(RateLabelText(2));
}

FactoryResetChoice FactoryResetView::choice() const
{
    return {deleteBox_->isChecked(), baudBox_->isChecked(), rateList_->currentIndex()};
}

void FactoryResetView::carryOut()
{
    FactoryResetResult result;
    {
        widgets::HostBusy busy(host_);
        // Blocks the controls while the reset runs, so a second click cannot start another. They
        // are enabled again whatever the result, since the view may stay open or be shown again.
        setEnabled(false);
        result = FactoryReset(ctx_, choice());
        setEnabled(true);
    }
    // Both values are needed to report a new rate; with either one missing the owner hears
    // nothing.
    if (result.statusText && result.baudIndex && onBaudChanged_)
        onBaudChanged_(*result.statusText, *result.baudIndex);
    if (result.done && onClose_)
        onClose_();
}

void FactoryResetView::leave()
{
    if (onClose_)
        onClose_();
}

} // namespace devices
