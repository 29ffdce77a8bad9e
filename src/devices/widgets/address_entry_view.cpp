/*
 * Takes an address typed by the operator, checks it on each change and hands it to
 * WriteDeviceAddress(). The constructor builds the controls and ends in open(), which can be
 * called again for a fresh start. Text set by the code itself is masked by resetting_. Results
 * leave through the two callbacks, the written address first and the close request last.
 */
#include "devices/widgets/address_entry_view.h"

#include "devices/address_writing.h"
#include "link/destination.h"
#include "platform/dialogs.h"
#include "widgets/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace devices {

using widgets::twips;
using widgets::twipsRect;

QSize AddressEntryView::designSize()
{
    return QSize(twips(4455), twips(2895));
}

AddressEntryView::AddressEntryView(operation::OperationContext &ctx, const widgets::PanelHost &host,
                                   QWidget *parent)
    : QWidget(parent), ctx_(ctx), host_(host)
{
    resize(designSize());
    note_ = new QLabel(kAddressNoteDesign, this);
    note_->setObjectName(QStringLiteral("Label4"));
    note_->setGeometry(twipsRect(240, 240, 4000, 1000));
    note_->setWordWrap(true);

    label_ = new QLabel(kAddressEntryLabel, this);
    label_->setObjectName(QStringLiteral("Label3"));
    label_->setGeometry(twipsRect(240, 1440, 2520, 300));

    box_ = new QLineEdit(QStringLiteral("0"), this);
    box_->setObjectName(QStringLiteral("Text1"));
    box_->setAlignment(Qt::AlignCenter);
    box_->setGeometry(twipsRect(2760, 1400, 1000, 360));

    writeButton_ = new QPushButton(kWriteAddressButton, this);
    writeButton_->setObjectName(QStringLiteral("Command1"));
    writeButton_->setGeometry(twipsRect(1560, 2040, 1335, 435));
    writeButton_->setDefault(true);

    connect(box_, &QLineEdit::textChanged, this, [this] { checkBox(); });
    connect(box_, &QLineEdit::returnPressed, this, [this] { writeAddress(); });
    connect(writeButton_, &QPushButton::clicked, this, [this] { writeAddress(); });
    open();
}

void AddressEntryView::open()
{
    note_->setText(kAddressNote);
    // textChanged fires inside setText(), so the flag is up around the call to keep checkBox()
    // from taking the reset for typing.
    resetting_ = true;
    box_->setText(QStringLiteral("0"));
    resetting_ = false;
}

void AddressEntryView::checkBox()
{
    if (resetting_)
        return;
    const AddressEntryCheck check = CheckAddressEntry(box_->text());
    // An address in the result means the text is accepted; without one the message is shown and
    // the box returns to 0.
    if (check.address)
        return;
    ctx_.dialogs.message(devlink::kErrorTitle, check.message, platform::MessageIcon::Error);
    resetting_ = true;
    box_->setText(QStringLiteral("0"));
    resetting_ = false;
}

void AddressEntryView::writeAddress()
{
    AddressWriteResult result;
    {
        // The inner scope ends the busy state before the callbacks below run.
        widgets::HostBusy busy(host_);
        result = WriteDeviceAddress(ctx_, box_->text());
    }
    // Without a text for the main window's box, that box is left alone and the view just asks to
    // close.
    if (result.addressBoxText && onAddressWritten_)
        onAddressWritten_(*result.addressBoxText);
    if (onClose_)
        onClose_();
}

} // namespace devices
