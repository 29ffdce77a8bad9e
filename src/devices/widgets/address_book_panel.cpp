/*
 * Shows the address book as a ticked list with two edit boxes, and keeps the book in memory, the
 * rows on screen and the files on disk in step. book_ is the source: an edit is applied to it
 * first, then showBook() rebuilds the rows in the same order, so a row number in the list is also
 * an index into book_. Add and change share applyEdit(), which puts an EditResult on screen;
 * delete and tick changes take paths of their own. Changes are saved as soon as they are made, and
 * failed saves come back as texts for one message.
 */
#include "devices/widgets/address_book_panel.h"

#include "devices/address_book_files.h"
#include "platform/dialogs.h"
#include "settings/settings_store.h"
#include "widgets/twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace devices {

using widgets::twips;
using widgets::twipsRect;

namespace {
// The delete is asked on a right-button release, once the list has done its
// own selecting for that release: asked earlier, the list would select the
// row that moved up under the pointer.
class AddressList : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    std::function<void()> onRightRelease;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QTreeWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::RightButton && onRightRelease)
            onRightRelease();
    }
};

QPushButton *button(QWidget *parent, const QString &text, const char *name, const QRect &place)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(place);
    return b;
}
} // namespace

QSize AddressBookPanel::designSize()
{
    return QSize(twips(7200), twips(2240));
}

// dialogs and settings are kept as references, so both must outlive the panel. The widgets made
// here belong to the panel through Qt's parent ownership.
AddressBookPanel::AddressBookPanel(platform::Dialogs &dialogs, const settings::SettingsStore &settings,
                                   QString programFolder, QWidget *parent)
    : QGroupBox(parent), dialogs_(dialogs), settings_(settings), programFolder_(std::move(programFolder))
{
    // No caption until the book is loaded or edited: it reports the count.
    setObjectName(QStringLiteral("Frame13"));
    resize(designSize());

    auto *list = new AddressList(this);
    list->onRightRelease = [this] { deleteSelected(); };
    list_ = list;
    list_->setObjectName(QStringLiteral("ListView1"));
    list_->setGeometry(twipsRect(120, 300, 6960, 1095));
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("地址码"), QStringLiteral("设备地址说明")});
    list_->setColumnWidth(0, twips(784));
    list_->setColumnWidth(1, twips(5900));
    // Keeps the second column at its set width: 784 + 5900 = 6684 twips, which leaves 276 of the
    // list's 6960 for the frame and a scroll bar.
    list_->header()->setStretchLastSection(false);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tied to a click and not to a change of selection, so that select() called from code leaves
    // the boxes as applyEdit() has set them.
    connect(list_, &QTreeWidget::itemClicked, this, [this] { showSelected(); });
    // itemChanged also fires for changes made by code, so filling_ masks a rebuild, and only
    // column 0 carries a tick.
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (!filling_ && column == 0)
            tickChanged(list_->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });

    constexpr int boxTop = 1455;
    constexpr int boxHeight = 300;
    auto *addressLabel = new QLabel(QStringLiteral("地址码"), this);
    addressLabel->setGeometry(twipsRect(120, boxTop, 620, boxHeight));
    // The first text is set before textChanged is connected, so building the panel runs no address
    // check and opens no message.
    addressBox_ = new QLineEdit(QStringLiteral("0"), this);
    addressBox_->setObjectName(QStringLiteral("Text8_0"));
    addressBox_->setAlignment(Qt::AlignCenter);
    addressBox_->setGeometry(twipsRect(740, boxTop, 700, boxHeight));

    noteLabel_ = new QLabel(QStringLiteral("地址说明"), this);
    noteLabel_->setGeometry(twipsRect(1600, boxTop, 820, boxHeight));
    noteBox_ = new QLineEdit(this);
    noteBox_->setPlaceholderText(kDescriptionHint);
    noteBox_->setObjectName(QStringLiteral("Text8_1"));
    noteBox_->setGeometry(twipsRect(2420, boxTop, 4660, boxHeight));
    // Both boxes run the address check, so no edit of either leaves a bad
    // address standing in the box.
    connect(addressBox_, &QLineEdit::textChanged, this, [this] { checkAddressBox(); });
    connect(noteBox_, &QLineEdit::textChanged, this, [this] { checkAddressBox(); });

    constexpr int buttonTop = 1815;
    constexpr int buttonHeight = 345;
    auto *add = button(this, QStringLiteral("添加"), "Command19", twipsRect(120, buttonTop, 1000, buttonHeight));
    connect(add, &QPushButton::clicked, this, &AddressBookPanel::addEntry);
    auto *change =
        button(this, QStringLiteral("修改"), "Command22", twipsRect(1240, buttonTop, 1000, buttonHeight));
    connect(change, &QPushButton::clicked, this, &AddressBookPanel::changeEntry);
    auto *help = button(this, QStringLiteral("帮助"), "Command23", twipsRect(2360, buttonTop, 1000, buttonHeight));
    // The callback is looked up at the click, so it may be set after construction; an empty one
    // makes the button do nothing.
    connect(help, &QPushButton::clicked, this, [this] {
        if (onHelp_)
            onHelp_();
    });
    auto *scan = button(this, QStringLiteral("扫描连接的设备"), "Command28",
                        twipsRect(4680, buttonTop, 2400, buttonHeight));
    connect(scan, &QPushButton::clicked, this, [this] {
        if (onScan_)
            onScan_();
    });
}

int AddressBookPanel::load()
{
    const LoadResult loaded = LoadAddressBook(programFolder_, settings_);
    book_ = loaded.book;
    showBook();
    if (loaded.caption)
        setTitle(*loaded.caption);
    if (loaded.unreadable)
        dialogs_.message(kErrorTitle, UnreadableDataFileText(programFolder_), platform::MessageIcon::Error);
    if (loaded.skipped > 0) {
        // Ticks go by place in the files: keeping entries in data.txt that
        // the book left out would shift every tick saved from now on. The
        // file as found is kept beside it, so nothing the operator wrote is lost.
        KeepDataFileAsFound(programFolder_);
        QStringList texts{SkippedEntriesText(loaded.skipped)};
        // Has to follow the keeping of the found file, because this writes the shortened book over
        // it. Failed saves are added below the skipped count, so the operator still gets a single
        // message.
        texts += saveFailures(true, true);
        dialogs_.message(kErrorTitle, texts.join(QLatin1Char('\n')), platform::MessageIcon::Error);
    }
    return loaded.skipped;
}

int AddressBookPanel::selectedRow() const
{
    // Single selection mode allows one selected row at most, so the first is the only one.
    const QList<QTreeWidgetItem *> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.first());
}

int AddressBookPanel::PD_ADD(const QString &address, int mode)
{
    // A text that is no address cannot repeat one.
    const auto value = EntryAddress(address);
    // The 0 returned here means only that there is no duplicate, not that the address is valid.
    if (!value)
        return 0;
    // The devices:: prefix is needed: inside the class the member of the same name hides the free
    // function.
    const DuplicateResult result = devices::PD_ADD(book_, *value, mode, selectedRow());
    if (result.notice)
        dialogs_.message(result.notice->title, result.notice->text, result.notice->icon);
    if (result.flag == -1)
        select(result.selectedRow);
    return result.flag;
}

void AddressBookPanel::addEntry()
{
    const EditResult result = AddEntry(book_, boxes(), selectedRow());
    // Must run before the scroll below, since it rebuilds the rows; until then the list has no
    // item for the new entry.
    applyEdit(result);
    // The new entry is the last row: bring it into view.
    if (result.changed)
        list_->scrollToItem(list_->topLevelItem(book_.size() - 1));
}

void AddressBookPanel::changeEntry()
{
    applyEdit(ChangeEntry(book_, boxes(), selectedRow()));
}

void AddressBookPanel::deleteSelected()
{
    const int row = selectedRow();
    if (book_.isEmpty() || row < 0)
        return;
    if (!dialogs_.question(QString(), DeleteQuestion(book_.at(row)), false))
        return;
    // The row was read before the question and is used again here, so the book must not change
    // while the question is open.
    const EditResult result = DeleteEntry(book_, row, boxes());
    if (!result.changed)
        return;
    showBook();
    select(result.selectedRow);
    if (result.caption)
        setTitle(*result.caption);
    // A delete moves every later row up by one: with row 1 of 0 to 2 gone, the old row 2 becomes
    // row 1. The ticks are therefore written again along with the data, where applyEdit() writes
    // the data file alone.
    tellFailures(saveFailures(true, true));
}

void AddressBookPanel::setModelAllowsNote(bool allows)
{
    noteLabel_->setEnabled(allows);
}

void AddressBookPanel::showBook()
{
    filling_ = true;
    // Deletes the items and the selection with them, so a caller that wants a row selected must
    // call select() afterwards.
    list_->clear();
    for (const AddressEntry &e : book_.entries()) {
        auto *item = new QTreeWidgetItem({QString::number(e.address), e.description});
        // Without the editable flag the texts change only through the boxes; the checkable flag is
        // what lets the operator tick a row.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable
                       | Qt::ItemNeverHasChildren);
        item->setCheckState(0, e.ticked ? Qt::Checked : Qt::Unchecked);
        list_->addTopLevelItem(item);
    }
    filling_ = false;
}

void AddressBookPanel::select(int row)
{
    // A row of -1, or one past the end, gives a null item and leaves nothing selected. A valid row
    // is made both current and selected, because selectedRow() reads the selection and not the
    // current item.
    list_->clearSelection();
    QTreeWidgetItem *item = row >= 0 ? list_->topLevelItem(row) : nullptr;
    list_->setCurrentItem(item);
    if (item) {
        item->setSelected(true);
        list_->scrollToItem(item);
    }
}

void AddressBookPanel::showSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    setBoxes({QString::number(book_.at(row).address), book_.at(row).description});
}

// Boxes, notice and selection are applied even when the book did not change, so a refused edit can
// still correct the boxes or point at a row. Selecting comes after showBook(), which throws the
// old items away.
void AddressBookPanel::applyEdit(const EditResult &result)
{
    setBoxes(result.boxes);
    if (result.notice)
        dialogs_.message(result.notice->title, result.notice->text, result.notice->icon);
    if (result.changed)
        showBook();
    select(result.selectedRow);
    if (result.caption)
        setTitle(*result.caption);
    if (result.changed)
        tellFailures(saveFailures(true, false));
}

void AddressBookPanel::setBoxes(const EditBoxes &boxes)
{
    // Only real changes: each one runs the address check.
    if (addressBox_->text() != boxes.address)
        addressBox_->setText(boxes.address);
    if (noteBox_->text() != boxes.description)
        noteBox_->setText(boxes.description);
}

EditBoxes AddressBookPanel::boxes() const
{
    return {addressBox_->text(), noteBox_->text()};
}

void AddressBookPanel::checkAddressBox()
{
    if (const auto message = CheckAddressBox(addressBox_->text())) {
        dialogs_.message(kErrorTitle, *message, platform::MessageIcon::Error);
        // This setText() enters the method again through textChanged, so the reset text has to be
        // one that CheckAddressBox() accepts, or a second message would follow.
        addressBox_->setText(kAddressBoxResetText);
    }
}

void AddressBookPanel::tickChanged(int row, bool ticked)
{
    // Drops an item that is not in the list (row -1) and a change that left the tick as it was, so
    // neither causes a save.
    if (row < 0 || row >= book_.size() || book_.at(row).ticked == ticked)
        return;
    book_.setTicked(row, ticked);
    tellFailures(saveFailures(false, true));
}

// Does the saving as well as the reporting. A flag of false leaves that file untouched, and a
// failed data file does not keep the ticks from being tried.
QStringList AddressBookPanel::saveFailures(bool data, bool ticks) const
{
    QStringList failures;
    if (data && !SaveAddressBook(programFolder_, book_))
        failures << DataFileNotSavedText(programFolder_);
    if (ticks && !SaveTicks(settings_, book_))
        failures << TicksNotSavedText(settings_.folder());
    return failures;
}

void AddressBookPanel::tellFailures(const QStringList &failures)
{
    // One message, however many files failed: the program goes on either way.
    if (!failures.isEmpty())
        dialogs_.message(kErrorTitle, failures.join(QLatin1Char('\n')), platform::MessageIcon::Error);
}

} // namespace devices
