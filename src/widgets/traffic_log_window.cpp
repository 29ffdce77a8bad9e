/*
 * Shows the recent lines of the traffic log in a list and narrows them by command and address.
 * Lines come from the tail of the log's files at construction and afterwards through a listener,
 * which only queues them; a zero timer moves the queue into the list as one batch. Each line is
 * parsed once on entry and its fields stay with the item, so filtering merely hides or shows rows.
 * Copying and counting go by that hidden state, and queue and list are trimmed to the same limit.
 */
#include "widgets/traffic_log_window.h"

#include "link/traffic_line.h"
#include "link/traffic_log.h"
#include "link/traffic_log_file.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace widgets {

namespace {
// Item data: the fields the filters read, taken once per line.
constexpr int kParsedRole = Qt::UserRole;
constexpr int kCommandRole = Qt::UserRole + 1;
constexpr int kAddressesRole = Qt::UserRole + 2;
} // namespace

TrafficLogWindow::TrafficLogWindow(devlink::TrafficLog &log, QWidget *parent)
    : QWidget(parent, Qt::Window), log_(log), folder_(log.folder()),
      openUrl_([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("TrafficLogWindow"));
    setWindowTitle(kTrafficWindowTitle);
    resize(960, 520);

    commandFilter_ = new QComboBox(this);
    commandFilter_->setObjectName(QStringLiteral("commandFilter"));
    commandFilter_->addItem(kAllCommandsText);
    commandFilter_->addItems(devlink::TrafficCommandNames());
    commandFilter_->setMaxVisibleItems(30);
    addressFilter_ = new QLineEdit(this);
    addressFilter_->setObjectName(QStringLiteral("addressFilter"));
    addressFilter_->setPlaceholderText(QStringLiteral("全部地址"));
    addressFilter_->setValidator(new QIntValidator(0, 255, addressFilter_));
    addressFilter_->setMaximumWidth(90);
    addressFilter_->setClearButtonEnabled(true);
    copyButton_ = new QPushButton(kCopyText, this);
    copyButton_->setObjectName(QStringLiteral("copyButton"));
    copyButton_->setToolTip(QStringLiteral("把选中的行（没有选中时为显示的全部行）复制到剪贴板"));
    folderButton_ = new QPushButton(kOpenLogFolderText, this);
    folderButton_->setObjectName(QStringLiteral("openFolderButton"));
    folderButton_->setEnabled(!folder_.isEmpty());
    folderButton_->setToolTip(folder_.isEmpty() ? QStringLiteral("通信记录没有写入文件")
                                                 : QDir::toNativeSeparators(folder_));

    auto *commandLabel = new QLabel(QStringLiteral("命令"), this);
    commandLabel->setBuddy(commandFilter_);
    auto *addressLabel = new QLabel(QStringLiteral("地址"), this);
    addressLabel->setBuddy(addressFilter_);
    auto *top = new QHBoxLayout;
    top->addWidget(commandLabel);
    top->addWidget(commandFilter_);
    top->addSpacing(12);
    top->addWidget(addressLabel);
    top->addWidget(addressFilter_);
    top->addStretch(1);
    top->addWidget(copyButton_);
    top->addWidget(folderButton_);

    lines_ = new QListWidget(this);
    lines_->setObjectName(QStringLiteral("trafficLines"));
    lines_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Equal row heights spare the list from measuring each item when it lays out up to a thousand
    // lines.
    lines_->setUniformItemSizes(true);
    lines_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lines_->installEventFilter(this);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("lineCount"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lines_, 1);
    layout->addWidget(count_);

    // Connected only after the combo box is filled: its first entry changes the current index,
    // which would run applyFilter before the list exists.
    connect(commandFilter_, &QComboBox::currentIndexChanged, this, &TrafficLogWindow::applyFilter);
    connect(addressFilter_, &QLineEdit::textChanged, this, &TrafficLogWindow::applyFilter);
    connect(copyButton_, &QPushButton::clicked, this, &TrafficLogWindow::copySelection);
    connect(folderButton_, &QPushButton::clicked, this, &TrafficLogWindow::openFolder);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Lines come in the middle of an operation: they are added together
    // when the event loop next runs, never while the link waits on them.
    pendingTimer_ = new QTimer(this);
    pendingTimer_->setSingleShot(true);
    pendingTimer_->setInterval(0);
    connect(pendingTimer_, &QTimer::timeout, this, &TrafficLogWindow::addPending);

    // The filters, the list and the count label must exist by this point, because addLines calls
    // accepted and updateCount.
    if (!folder_.isEmpty())
        addLines(devlink::ReadTrafficLogTail(folder_, kKeptLines));
    else
        updateCount();
    listener_ = log_.addListener([this](const QString &line) { take(line); });
}

TrafficLogWindow::~TrafficLogWindow()
{
    // The listener captures this, so it has to be gone from the log before the window is.
    log_.removeListener(listener_);
}

void TrafficLogWindow::take(const QString &line)
{
    // The list would drop lines beyond the limit anyway, so the 1001st waiting line pushes out the
    // oldest one here.
    pending_.append(line);
    if (pending_.size() > kKeptLines)
        pending_.remove(0, pending_.size() - kKeptLines);
    // One run of the timer takes all lines queued before it fires.
    if (!pendingTimer_->isActive())
        pendingTimer_->start();
}

void TrafficLogWindow::addPending()
{
    // The queue is left empty before the lines are added, so a line that arrives from then on
    // belongs to the next batch.
    const QStringList lines = std::exchange(pending_, {});
    addLines(lines);
}

void TrafficLogWindow::addLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QScrollBar *bar = lines_->verticalScrollBar();
    // Read before the rows are added, since they move the maximum. The view follows new lines only
    // if it stood at the end; an operator who has scrolled up to read is not pulled down.
    const bool atEnd = bar->value() == bar->maximum();
    for (const QString &text : lines) {
        auto *item = new QListWidgetItem(text);
        // A line that does not parse still enters the list, but without fields, so it shows only
        // while no filter is set.
        if (const auto fields = devlink::ParseTrafficLine(text)) {
            item->setData(kParsedRole, true);
            item->setData(kCommandRole, fields->command);
            item->setData(kAddressesRole, QVariant::fromValue(fields->addresses));
        }
        lines_->addItem(item);
        // The item must be in the list first: accepted looks it up by row, and the hidden state
        // belongs to the row.
        lines_->setRowHidden(lines_->count() - 1, !accepted(lines_->count() - 1));
    }
    // Takes the oldest rows off the top: 1000 lines and 5 new ones lose rows 0 to 4. takeItem
    // hands the item over to the caller, so it has to be deleted here.
    while (lines_->count() > kKeptLines)
        delete lines_->takeItem(0);
    if (atEnd)
        lines_->scrollToBottom();
    updateCount();
}

bool TrafficLogWindow::accepted(int row) const
{
    const QListWidgetItem *item = lines_->item(row);
    // Index 0 is the entry for all commands and -1 means that nothing is chosen; both leave the
    // command unchecked.
    const bool anyCommand = commandFilter_->currentIndex() <= 0;
    const QString address = addressFilter_->text().trimmed();
    if (anyCommand && address.isEmpty())
        return true;
    // A line that is not one of the log's (cut by a crash) has no fields to match.
    if (!item->data(kParsedRole).toBool())
        return false;
    if (!anyCommand && item->data(kCommandRole).toString() != commandFilter_->currentText())
        return false;
    // Numbers are compared, not text: for a line with the addresses 3 and 10, the filter 10
    // matches and the filter 1 does not. One matching address is enough.
    if (!address.isEmpty()
        && !item->data(kAddressesRole).value<QList<int>>().contains(address.toInt()))
        return false;
    return true;
}

// Judges all rows again from their stored fields, so loosening a filter brings hidden lines back
// without reading the log again.
void TrafficLogWindow::applyFilter()
{
    for (int row = 0; row < lines_->count(); ++row)
        lines_->setRowHidden(row, !accepted(row));
    updateCount();
}

void TrafficLogWindow::updateCount()
{
    int shown = 0;
    // Counts the hidden flags instead of asking the filters, so callers must have set the rows
    // before they come here.
    for (int row = 0; row < lines_->count(); ++row)
        shown += lines_->isRowHidden(row) ? 0 : 1;
    count_->setText(kShownCountText.arg(shown).arg(lines_->count()));
}

QStringList TrafficLogWindow::shownLines() const
{
    QStringList out;
    for (int row = 0; row < lines_->count(); ++row) {
        if (!lines_->isRowHidden(row))
            out << lines_->item(row)->text();
    }
    return out;
}

void TrafficLogWindow::copySelection()
{
    QStringList chosen;
    for (int row = 0; row < lines_->count(); ++row) {
        const QListWidgetItem *item = lines_->item(row);
        // A selected row may have been hidden by a later filter change, and it is left out then.
        // Going by row gives the lines in list order, whatever order they were selected in.
        if (!lines_->isRowHidden(row) && item->isSelected())
            chosen << item->text();
    }
    // This also covers a selection that lies wholly in hidden rows.
    if (chosen.isEmpty())
        chosen = shownLines();
    // Each line ends with a break, the last one too: a and b become "a\nb\n". With no lines the
    // text stays empty.
    QString text = chosen.join(QStringLiteral("\n"));
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    QApplication::clipboard()->setText(text);
}

void TrafficLogWindow::openFolder()
{
    // Calling an empty std::function would throw, so a missing opener is checked along with a
    // missing folder.
    if (!folder_.isEmpty() && openUrl_)
        openUrl_(QUrl::fromLocalFile(folder_));
}

bool TrafficLogWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The list's own Ctrl+C takes only the current line.
    if (watched == lines_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        copySelection();
        // Returning true keeps the key from the list, whose own copy would otherwise replace the
        // clipboard's text.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace widgets
