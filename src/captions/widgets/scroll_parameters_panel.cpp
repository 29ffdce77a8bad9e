/*
 * Shows the scroll settings in a group box and moves them between the controls and a
 * ScrollPanelValues record. The constructor builds and places the controls with default values,
 * but the labels get their text from open(), which also loads the stored record. A click on the
 * set button goes through sendParameters(), which reads the controls with values() and hands the
 * record to SendScrollParameters with the host's destination. setValues() and values() are the two
 * directions of the same mapping, so a new control has to be added to both.
 */
#include "captions/widgets/scroll_parameters_panel.h"

#include "captions/widgets/number_box_widget.h"
#include "widgets/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace captions {

using widgets::twips;
using widgets::twipsRect;

namespace {
// Two rows of four label-over-control cells, then the pause, "保存" and the buttons.
constexpr int kCellWidth = 2250;
constexpr int kLeft = 120;
QRect labelCell(int column, int row)
{
    // The label ends where its control begins: in row 0 it spans 330 to 600 twips and
    // controlCell() starts at 600. Rows are 700 apart, so row 1 has its label at 1030 and its
    // control at 1300.
    return twipsRect(kLeft + column * kCellWidth, 330 + row * 700, kCellWidth - 150, 270);
}
QRect controlCell(int column, int row, int width = kCellWidth - 250)
{
    return twipsRect(kLeft + column * kCellWidth, 600 + row * 700, width, 330);
}
} // namespace

QSize ScrollParametersPanel::designSize()
{
    return QSize(twips(9255), twips(2430));
}

ScrollParametersPanel::ScrollParametersPanel(operation::OperationContext &ctx, widgets::PanelHost host,
                                             QWidget *parent)
    : QGroupBox(kScrollParametersCaption, parent), ctx_(ctx), host_(std::move(host))
{
    setObjectName(QStringLiteral("Frame15"));
    resize(designSize());

    struct Cell {
        int list;
        int column;
        int row;
    };
    // Column 1 of row 0 is left out here because the vertical position label and box take that
    // cell further down.
    const Cell cells[] = {{Repetitions, 0, 0},     {Brightness, 2, 0}, {BarEffect, 3, 0},
                          {BarAbove, 0, 1},        {BarBelow, 1, 1},   {Speed, 2, 1},
                          {HorizontalOffset, 3, 1}};
    for (int list = 0; list < kScrollListCount; ++list) {
        lists_[list] = new QComboBox(this);
        lists_[list]->setObjectName(QStringLiteral("Combo7_%1").arg(list));
        lists_[list]->addItems(ScrollListItems(list));
        lists_[list]->setMaxVisibleItems(20);
        labels_[list] = new QLabel(this);
        labels_[list]->setObjectName(QStringLiteral("Combo7Label_%1").arg(list));
    }
    for (const Cell &c : cells) {
        labels_[c.list]->setGeometry(labelCell(c.column, c.row));
        lists_[c.list]->setGeometry(controlCell(c.column, c.row));
    }
    // The video lists are kept in the record but the devices take no part of them here.
    for (int list : {int(Video), int(VideoCycle)}) {
        // Both lists are created like the others and then hidden, so lists_ has no null entry and
        // the loops in values() and setValues() can run over the full count.
        lists_[list]->setGeometry(controlCell(3, 2));
        lists_[list]->hide();
        labels_[list]->hide();
    }

    verticalLabel_ = new QLabel(this);
    verticalLabel_->setGeometry(labelCell(1, 0));
    verticalPosition_ = new QLineEdit(QStringLiteral("555"), this);
    verticalPosition_->setObjectName(QStringLiteral("Text16"));
    verticalPosition_->setAlignment(Qt::AlignCenter);
    verticalPosition_->setGeometry(controlCell(1, 0, 1000));
    // Attached after the starting text is in place, so that text is not itself a change the check
    // reacts to.
    AttachNumberCheck(verticalPosition_, VerticalPositionRule(), ctx_.dialogs);

    pauseLabel_ = new QLabel(this);
    pauseLabel_->setGeometry(twipsRect(kLeft, 1890, 1500, 300));
    pauseSeconds_ = new QLineEdit(QStringLiteral("30"), this);
    pauseSeconds_->setObjectName(QStringLiteral("Text17"));
    pauseSeconds_->setAlignment(Qt::AlignCenter);
    pauseSeconds_->setGeometry(twipsRect(kLeft + 1560, 1860, 1000, 330));
    AttachNumberCheck(pauseSeconds_, PauseSecondsRule(), ctx_.dialogs);

    save_ = new QCheckBox(QStringLiteral("保存"), this);
    save_->setObjectName(QStringLiteral("Check6"));
    save_->setChecked(true);
    save_->setGeometry(twipsRect(kLeft + 2 * kCellWidth, 1875, 900, 300));

    setButton_ = new QPushButton(QStringLiteral("设置"), this);
    setButton_->setObjectName(QStringLiteral("Command45"));
    setButton_->setGeometry(twipsRect(kLeft + 3 * kCellWidth - 900, 1800, 1100, 450));
    connect(setButton_, &QPushButton::clicked, this, &ScrollParametersPanel::sendParameters);

    backButton_ = new QPushButton(QStringLiteral("返回"), this);
    backButton_->setObjectName(QStringLiteral("Command10"));
    backButton_->setGeometry(twipsRect(kLeft + 3 * kCellWidth + 350, 1800, 1100, 450));
    connect(backButton_, &QPushButton::clicked, this, [this] {
        // The callback is looked up at the click, so setOnBack() may come after construction;
        // until then a click does nothing.
        if (onBack_)
            onBack_();
    });

    // Runs last because it writes to controls created above. The record's defaults replace the
    // literal texts the two boxes were created with.
    setValues(ScrollPanelValues{});
}

void ScrollParametersPanel::open()
{
    for (int list = 0; list < kScrollListCount; ++list)
        labels_[list]->setText(ScrollListLabel(list));
    verticalLabel_->setText(kScrollVerticalLabel);
    pauseLabel_->setText(kPauseLabel);
    // What the controls hold now goes into the load, and the record that comes back is written
    // over them.
    setValues(LoadScrollParameters(ctx_.settings, values()));
}

void ScrollParametersPanel::sendParameters()
{
    // Held by scope, so it covers reading the controls and the whole send, and ends on every way
    // out.
    widgets::HostBusy busy(host_);
    SendScrollParameters(ctx_, values(), host_.destination());
}

ScrollPanelValues ScrollParametersPanel::values() const
{
    ScrollPanelValues v;
    // An entry is -1 when its list has nothing selected.
    for (int list = 0; list < kScrollListCount; ++list)
        v.lists[size_t(list)] = lists_[list]->currentIndex();
    v.verticalPosition = verticalPosition_->text();
    v.pauseSeconds = pauseSeconds_->text();
    v.save = save_->isChecked();
    return v;
}

void ScrollParametersPanel::setValues(const ScrollPanelValues &v)
{
    for (int list = 0; list < kScrollListCount; ++list)
        lists_[list]->setCurrentIndex(v.lists[size_t(list)]);
    verticalPosition_->setText(v.verticalPosition);
    pauseSeconds_->setText(v.pauseSeconds);
    save_->setChecked(v.save);
}

} // namespace captions
