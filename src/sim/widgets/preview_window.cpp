/*
 * Shows one device of a running driver: its screen, its state as text, its filled picture-text
 * slots and a log of the line. A timer calls refresh, which reads the chosen device's state afresh
 * and updates the parts that changed, while the log is fed by the driver's signals and covers all
 * devices. The window holds only a reference to the driver, which must outlive it.
 */
#include "sim/widgets/preview_window.h"

#include "link/hex_text.h"
#include "sim/widgets/screen_renderer.h"
#include "sim/sim_driver.h"
#include "sim/state_report.h"

#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace sim {

// Since WA_OpaquePaintEvent tells Qt not to clear the background, paintEvent has to cover the
// whole widget. Frames are therefore expected at exactly the fixed size.
ScreenView::ScreenView(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kFrameWidth, kFrameHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Replaces the picture and leaves visibility alone, unlike QWidget::show(). update() only asks for
// a repaint, so several calls in a row may end in one.
void ScreenView::show(const QImage &frame)
{
    frame_ = frame;
    update();
}

QSize ScreenView::sizeHint() const
{
    return {kFrameWidth, kFrameHeight};
}

void ScreenView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (frame_.isNull())
        p.fillRect(rect(), Qt::black);
    else
        p.drawImage(0, 0, frame_);
}

// Device names and endpoints are read once, here. The driver should already be started, or the
// address label stays empty.
PreviewWindow::PreviewWindow(SimDriver &driver, QWidget *parent)
    : QWidget(parent), driver_(driver)
{
    setWindowTitle(QStringLiteral("captionsim — virtual caption inserter"));
    screen_ = new ScreenView(this);
    deviceChoice_ = new QComboBox(this);
    for (int i = 0; i < driver_.bus().size(); ++i)
        deviceChoice_->addItem(QStringLiteral("Device %1").arg(driver_.bus().device(i).state().address));
    // Even when hidden, the chooser keeps its index, and shownDevice goes on using it.
    deviceChoice_->setVisible(driver_.bus().size() > 1);
    endpoints_ = new QLabel(this);
    endpoints_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QStringList where;
    if (!driver_.ptyPath().isEmpty())
        where << QStringLiteral("Serial: %1").arg(driver_.ptyPath());
    if (driver_.tcpPort())
        where << QStringLiteral("TCP: tcp://%1").arg(driver_.tcpAddress());
    endpoints_->setText(where.join(QStringLiteral("    ")));

    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    state_ = new QPlainTextEdit(this);
    state_->setReadOnly(true);
    state_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_ = new QPlainTextEdit(this);
    log_->setReadOnly(true);
    // The oldest lines go once 5000 are reached, which bounds memory on a long run.
    log_->setMaximumBlockCount(5000);
    log_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    log_->setFont(mono);

    slots_ = new QListWidget(this);
    slots_->setObjectName(QStringLiteral("pictureSlots"));
    slotImage_ = new QLabel(this);
    slotImage_->setObjectName(QStringLiteral("slotImage"));
    slotImage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *slotScroll = new QScrollArea(this);
    slotScroll->setWidget(slotImage_);
    // The label keeps its own size inside the scroll area, which is why showChosenSlot resizes it
    // by hand.
    slotScroll->setWidgetResizable(false);
    slotScroll->setFixedHeight(48 + 24);
    slotScroll->setStyleSheet(QStringLiteral("background: black"));

    auto *left = new QVBoxLayout;
    left->addWidget(screen_);
    left->addWidget(endpoints_);
    left->addWidget(slotScroll);
    left->addStretch();
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(state_);
    split->addWidget(slots_);
    split->addWidget(log_);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 3);
    auto *right = new QVBoxLayout;
    right->addWidget(deviceChoice_);
    right->addWidget(split, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right, 1);
    resize(kFrameWidth + 560, kFrameHeight + 150);

    // Connected after the chooser was filled: the first addItem changes its index and would
    // otherwise call refresh too early.
    connect(&driver_, &SimDriver::lineEvent, this, &PreviewWindow::onLineEvent);
    connect(&driver_, &SimDriver::replySent, this, &PreviewWindow::onReply);
    connect(&driver_, &SimDriver::note, this, &PreviewWindow::addLogLine);
    connect(&driver_, &SimDriver::connectionDropped, this,
            [this](const QString &name) { addLogLine(QStringLiteral("dropped the connection %1").arg(name)); });
    connect(deviceChoice_, &QComboBox::currentIndexChanged, this, &PreviewWindow::refresh);
    connect(slots_, &QListWidget::currentRowChanged, this, &PreviewWindow::showChosenSlot);
    frameTimer_ = new QTimer(this);
    connect(frameTimer_, &QTimer::timeout, this, &PreviewWindow::refresh);
    // 40 ms makes 25 frames a second.
    frameTimer_->start(40);
    refresh();
}

// An empty chooser reports -1, which becomes 0. That index is valid because the driver's
// constructor makes sure of at least one device.
int PreviewWindow::shownDevice() const
{
    return qMax(0, deviceChoice_->currentIndex());
}

void PreviewWindow::refresh()
{
    const DeviceState &s = driver_.bus().device(shownDevice()).state();
    // Taken once, so that picture and text describe the same moment.
    const qint64 now = driver_.nowMs();
    screen_->show(renderScreen(s, now));
    const QString text = stateText(s, now);
    // Setting the text moves the cursor and scroll position back to the start and loses a
    // selection, so it is done only when something differs.
    if (state_->toPlainText() != text)
        state_->setPlainText(text);
    refreshSlots(s);
}

// Rebuilds the list only when its lines change; doing so on each timer tick would disturb
// scrolling and selection.
void PreviewWindow::refreshSlots(const DeviceState &s)
{
    QStringList rows;
    QList<int> keys;
    for (int size = 0; size < 2; ++size)
        for (int i = 0; i < int(s.pictureSlots[size].size()); ++i)
            if (!s.pictureSlots[size][i].isEmpty()) {
                rows << slotSummary(size, i, s.pictureSlots[size][i]);
                // Packs size and slot into one number that showChosenSlot takes apart again: small
                // slot index 2 is 1 * 30 + 2 = 32, and 32 / 30 = 1, 32 % 30 = 2. This holds for at
                // most 30 slots a size.
                keys << size * 30 + i;
            }
    QStringList shown;
    for (int r = 0; r < slots_->count(); ++r)
        shown << slots_->item(r)->text();
    if (shown == rows) {
        showChosenSlot();   // a slot may have been stored again with the same size
        return;
    }
    // Remembered by key and not by row, as a newly filled slot can shift the rows. -1 matches no
    // key, so nothing is selected afterwards.
    const int chosen = slots_->currentItem() ? slots_->currentItem()->data(Qt::UserRole).toInt() : -1;
    // Clearing and selecting would call showChosenSlot on a half-built list. Signals stay blocked
    // until the function returns, hence the direct call at its end.
    QSignalBlocker quiet(slots_);
    slots_->clear();
    for (int r = 0; r < rows.size(); ++r) {
        auto *item = new QListWidgetItem(rows[r], slots_);
        item->setData(Qt::UserRole, keys[r]);
        if (keys[r] == chosen)
            slots_->setCurrentItem(item);
    }
    showChosenSlot();
}

// Draws the selected slot, remembering its key and cells to skip work when neither has changed.
// Comparing the cells also catches a slot stored again and a switch to another device.
void PreviewWindow::showChosenSlot()
{
    const QListWidgetItem *item = slots_->currentItem();
    if (!item) {
        // Forgotten as well as cleared, so that choosing the same slot later draws it again.
        slotShownKey_ = -1;
        slotShownCells_.clear();
        slotImage_->clear();
        slotImage_->resize(0, 0);
        return;
    }
    const int key = item->data(Qt::UserRole).toInt();
    const PictureSlot &slot = driver_.bus().device(shownDevice()).state().pictureSlots[key / 30][key % 30];
    if (key == slotShownKey_ && slot.cells == slotShownCells_)
        return;   // the frame timer asks again and again
    slotShownKey_ = key;
    slotShownCells_ = slot.cells;
    // White dots on black, one screen pixel per dot.
    const QImage dots = slotDotImage(slot, key / 30);
    QImage shown(dots.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    // The temporary painter ends with this statement, before the image is turned into a pixmap.
    QPainter(&shown).drawImage(0, 0, dots);
    slotImage_->setPixmap(QPixmap::fromImage(shown));
    slotImage_->resize(shown.size());
}

void PreviewWindow::addLogLine(const QString &line)
{
    // Appended as plain text, so angle brackets in a caption are not taken for markup.
    log_->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz  ")) + line);
}

void PreviewWindow::onLineEvent(const LineEvent &e)
{
    switch (e.kind) {
    case LineEvent::FrameHeard: {
        QStringList to;
        for (quint8 a : e.addressed)
            to << QString::number(a);
        // The speed is padded to six characters to align the columns. An empty list of addressed
        // devices gets the "[not for us]" mark. The meaning goes in with the last call, so percent
        // signs in it are left alone.
        addLogLine(QStringLiteral("%1  %2 → %3%4  %5%6")
                       .arg(e.baud, 6).arg(e.info.command).arg(e.frame->address)
                       .arg(e.frame->queue.isEmpty() ? QString()
                                                     : QStringLiteral(" (queue %1)").arg(e.frame->queue.size()))
                       .arg(e.info.meaning,
                            to.isEmpty() ? QStringLiteral("  [not for us]") : QString()));
        break;
    }
    case LineEvent::Skip:
        // Shows the first 16 bytes, while the count covers them all.
        addLogLine(QStringLiteral("%1  skipped %2 bytes: %3  %4")
                       .arg(e.baud, 6).arg(e.skipped.bytes.size()).arg(e.skipped.reason,
                            devlink::toHexText(e.skipped.bytes.left(16))));
        break;
    case LineEvent::Deaf:
        addLogLine(QStringLiteral("%1  %2 bytes not heard: %3").arg(e.baud, 6).arg(e.skipped.bytes.size())
                       .arg(e.skipped.reason));
        break;
    }
}

void PreviewWindow::onReply(quint8 from, const QByteArray &bytes)
{
    // A reply of 30 bytes shows 24 in hex, followed by "… (30 bytes)"; one of 24 or fewer is shown
    // whole.
    addLogLine(QStringLiteral("        ← device %1 answers %2%3")
                   .arg(from)
                   .arg(devlink::toHexText(bytes.left(24)),
                        bytes.size() > 24 ? QStringLiteral("… (%1 bytes)").arg(bytes.size()) : QString()));
}

} // namespace sim
