/*
 * Shows three exclusive destination options and an address box, and hands the current choice out
 * as a value. The button ids 0, 1 and 2 are also the numbers that choose stores and restore reads,
 * so their order is part of the file format. The settings and dialogs are held by reference and
 * must outlive the strip.
 */
#include "shell/destination_strip.h"

#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "settings/settings_store.h"
#include "widgets/twips.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace shell {

using widgets::twipsRect;

DestinationStrip::DestinationStrip(const settings::SettingsStore &settings, platform::Dialogs &dialogs,
                                   QWidget *parent)
    : QGroupBox(parent), settings_(settings), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("Frame2"));
    setFlat(true);
    options_ = new QButtonGroup(this);
    const QString captions[] = {QStringLiteral("按广播"), QStringLiteral("按指定地址"),
                                QStringLiteral("按地址队列")};
    for (int i = 0; i < 3; ++i) {
        auto *option = new QRadioButton(captions[i], this);
        option->setObjectName(QStringLiteral("Option2_%1").arg(i));
        option->setGeometry(twipsRect(60 + i * 1300, 60, 1300, 300));
        option->setEnabled(false);   // usable after the first restore
        options_->addButton(option, i);
    }
    options_->button(0)->setChecked(true);
    // setChecked does not emit idClicked, so setOption and restore can move the selection without
    // writing the file.
    connect(options_, &QButtonGroup::idClicked, this, &DestinationStrip::choose);

    auto *label = new QLabel(QStringLiteral("地址"), this);
    label->setGeometry(twipsRect(4000, 60, 500, 300));
    addressBox_ = new QLineEdit(QStringLiteral("0"), this);
    addressBox_->setObjectName(QStringLiteral("Text1"));
    addressBox_->setAlignment(Qt::AlignCenter);
    addressBox_->setGeometry(twipsRect(4500, 40, 900, 330));
    connect(addressBox_, &QLineEdit::textChanged, this, &DestinationStrip::onAddressTextChanged);
}

devlink::DestinationOption DestinationStrip::option() const
{
    const int id = options_->checkedId();
    // An id of -1, when nothing is checked, would fall through to Broadcast.
    return id == 1 ? devlink::DestinationOption::OneAddress
         : id == 2 ? devlink::DestinationOption::Queue
                   : devlink::DestinationOption::Broadcast;
}

devlink::DestinationChoice DestinationStrip::choice() const
{
    // The source is asked anew on each call; without one the queue is empty.
    return devlink::DestinationChoice{option(), addressBox_->text(),
                                      source_ ? source_() : QList<devlink::QueueEntry>{}};
}

void DestinationStrip::setOption(devlink::DestinationOption option)
{
    // The enum's numeric value serves as the button id; one with no button is ignored.
    if (QAbstractButton *button = options_->button(int(option)))
        button->setChecked(true);
}

void DestinationStrip::choose(int option)
{
    settings_.ensureFolder();
    settings_.WriteSetting(kDestinationKey, QString::number(option));
}

void DestinationStrip::restore()
{
    for (auto *b : options_->buttons())
        b->setEnabled(false);
    int option = 0;
    // A missing file means option 0, but a file without a number from 0 to 2 keeps the button now
    // checked: with "5" stored and option 1 checked, 1 stays. The group is exclusive and starts
    // with button 0 checked, so checkedId names a real button here.
    if (const auto line = settings_.readFirstLine(kDestinationKey + QStringLiteral(".txt"))) {
        if (const auto v = platform::WholeInt(*line); v && *v >= 0 && *v < 3)
            option = *v;
        else
            option = options_->checkedId();
    }
    options_->button(option)->setChecked(true);
    for (auto *b : options_->buttons())
        b->setEnabled(true);
}

void DestinationStrip::onAddressTextChanged(const QString &text)
{
    if (checkingAddress_)
        return;
    const auto message = devlink::CheckAddressText(text);
    if (!message)
        return;
    // Set before the message and the correction, because setText raises textChanged again and
    // would re-enter this method; nested calls return at once, so one bad entry brings one
    // message.
    checkingAddress_ = true;
    dialogs_.message(devlink::kErrorTitle, *message, platform::MessageIcon::Error);
    addressBox_->setText(QStringLiteral("0"));
    checkingAddress_ = false;
}

} // namespace shell
