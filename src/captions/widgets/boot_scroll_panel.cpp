/*
 * Builds the boot scroll editor with fixed places in twips and hands what it holds to
 * StoreBootScroll when the store button is pressed. The editor works with LF line ends while
 * messageText() and setMessageText() speak CR LF, so callers of the panel see only that form.
 * Character size and slot are read from their lists at the moment of storing; no copy is kept.
 */
#include "captions/widgets/boot_scroll_panel.h"

#include "captions/boot_scroll.h"
#include "settings/settings_store.h"
#include "widgets/twips.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace captions {

using widgets::twips;
using widgets::twipsRect;

QSize BootScrollPanel::designSize()
{
    return QSize(twips(9255), twips(2630));
}

BootScrollPanel::BootScrollPanel(operation::OperationContext &ctx, widgets::PanelHost host, QWidget *parent)
    : QGroupBox(kBootScrollCaption, parent), ctx_(ctx), host_(std::move(host))
{
    setObjectName(QStringLiteral("Frame14"));
    resize(designSize());

    auto *editorLabel = new QLabel(QStringLiteral("输入开机滚动信息"), this);
    editorLabel->setGeometry(twipsRect(120, 330, 3000, 270));
    editor_ = new QPlainTextEdit(this);
    // Tab moves on, as it does between the other controls: a typed tab
    // would go out as a blank.
    editor_->setTabChangesFocus(true);
    editor_->setObjectName(QStringLiteral("RichTextBox5"));
    editor_->setGeometry(twipsRect(120, 630, 6600, 1850));

    constexpr int right = 6960;
    auto *sizeLabel = new QLabel(QStringLiteral("字符尺寸"), this);
    sizeLabel->setGeometry(twipsRect(right, 680, 900, 270));
    size_ = new QComboBox(this);
    size_->setObjectName(QStringLiteral("Combo18"));
    // The item order is the value store() passes on: index 0 is 大号 and 1 is 小号, so reordering the
    // list changes what is stored.
    size_->addItems({QStringLiteral("大号"), QStringLiteral("小号")});
    size_->setCurrentIndex(0);
    size_->setGeometry(twipsRect(right + 920, 630, 1200, 330));

    auto *clear = new QPushButton(QStringLiteral("清除输入"), this);
    clear->setObjectName(QStringLiteral("Command42"));
    clear->setGeometry(twipsRect(right, 1150, 2120, 450));
    connect(clear, &QPushButton::clicked, this, &BootScrollPanel::clearInput);

    auto *storeButton = new QPushButton(QStringLiteral("保存为开机滚动"), this);
    storeButton->setObjectName(QStringLiteral("Command41"));
    storeButton->setGeometry(twipsRect(right, 1800, 2120, 600));
    connect(storeButton, &QPushButton::clicked, this, &BootScrollPanel::store);

    // The slot the store is recorded under; one slot only for now.
    auto *slotLabel = new QLabel(QStringLiteral("组合滚动编号"), this);
    slotLabel->setGeometry(twipsRect(right, 2450, 1200, 270));
    slotLabel->hide();
    slot_ = new QComboBox(this);
    slot_->setObjectName(QStringLiteral("Combo19"));
    for (int s = 1; s <= kSlotCount; ++s)
        slot_->addItem(QString::number(s));
    slot_->setCurrentIndex(0);
    // Stays at index 0, so store() passes slot 1. The list's lower edge is at 2400 + 330 = 2730
    // twips, below the panel's 2630, so showing it takes a taller panel.
    slot_->setGeometry(twipsRect(right + 1220, 2400, 900, 330));
    slot_->hide();
}

void BootScrollPanel::clearInput()
{
    editor_->clear();
}

void BootScrollPanel::store()
{
    // Named so that it lasts until the store returns; an unnamed temporary would be destroyed
    // before StoreBootScroll ran.
    widgets::HostBusy busy(host_);
    StoreBootScroll(ctx_, messageText(), quint8(size_->currentIndex()), slot_->currentIndex() + 1,
                    host_.destination());
}

QString BootScrollPanel::messageText() const
{
    return settings::toCrLf(editor_->toPlainText());
}

void BootScrollPanel::setMessageText(const QString &crlfText)
{
    editor_->setPlainText(settings::fromCrLf(crlfText));
}

void BootScrollPanel::focusText()
{
    editor_->setFocus();
}

} // namespace captions
