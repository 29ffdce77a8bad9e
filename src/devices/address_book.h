#pragma once
// The address book: the devices on the line, each with a description and a
// tick; the ticked ones, in book order, are the queue a send can go to. The
// edits here are plain operations on the book that say what the panel shows.

#include "link/destination.h"
#include "platform/dialogs.h"

#include <QList>
#include <QString>
#include <optional>

namespace devices {

struct AddressEntry {
    int address = 0;   // 0 to 254
    QString description;
    bool ticked = false;

    bool operator==(const AddressEntry &) const = default;
};

// Ordered; no address twice, so at most 255 entries.
class AddressBook {
public:
    static constexpr int kHighestAddress = 254;
    static constexpr int kMaxEntries = kHighestAddress + 1;

    int size() const { return int(entries_.size()); }
    bool isEmpty() const { return entries_.isEmpty(); }
    const AddressEntry &at(int row) const { return entries_.at(row); }
    const QList<AddressEntry> &entries() const { return entries_; }
    // The row holding the address, -1 when none does.
    int rowOf(int address) const;

    // Each refuses (false, book unchanged) what would break the rules above.
    bool append(const AddressEntry &entry);
    bool update(int row, int address, const QString &description);
    bool remove(int row);
    bool setTicked(int row, bool ticked);

    bool operator==(const AddressBook &) const = default;

private:
    QList<AddressEntry> entries_;
};

// A message box to show: title, text and icon.
struct Notice {
    QString title;
    QString text;
    platform::MessageIcon icon = platform::MessageIcon::None;

    bool operator==(const Notice &) const = default;
};

// The address box check, run on every change of either box: nothing for an
// accepted text (an empty box passes), otherwise the message to show before
// the box goes back to kAddressBoxResetText.
std::optional<QString> CheckAddressBox(const QString &text);
inline const QString kAddressBoxResetText = QStringLiteral("0");

// The address a text stands for in the book: a whole number from 0 to 254
// ("007" is 7); nothing for any other text.
std::optional<int> EntryAddress(const QString &text);

// The two boxes under the list.
struct EditBoxes {
    QString address;       // Text8_0
    QString description;   // Text8_1

    bool operator==(const EditBoxes &) const = default;
};

// What an edit leaves on the panel.
struct EditResult {
    bool changed = false;            // the book changed and must be saved
    EditBoxes boxes;                 // the boxes afterwards
    int selectedRow = -1;            // the row selected afterwards, -1 for none
    std::optional<Notice> notice;    // shown before anything else
    std::optional<QString> caption;  // the frame's new caption, when it changes
};

// Duplicate check of adding (mode 0: every entry counts) and changing
// (mode -1: the selected entry does not count). flag is -1 for a duplicate;
// the operator is then told and the duplicate becomes the selected row.
struct DuplicateResult {
    int flag = 0;
    int selectedRow = -1;
    std::optional<Notice> notice;
};
DuplicateResult PD_ADD(const AddressBook &book, int address, int mode, int selectedRow);
inline constexpr int kModeAdd = 0;
inline constexpr int kModeChange = -1;

// "添加": a new, unticked entry from the boxes, at the end of the book.
EditResult AddEntry(AddressBook &book, const EditBoxes &boxes, int selectedRow);
// "修改": the selected entry takes the boxes' address and description; its tick stays.
EditResult ChangeEntry(AddressBook &book, const EditBoxes &boxes, int selectedRow);

// The confirmation asked before deleting an entry.
QString DeleteQuestion(const AddressEntry &entry);
// Removes the row; nothing is selected afterwards. The caption shows the
// new count, not the one from before the delete.
EditResult DeleteEntry(AddressBook &book, int row, const EditBoxes &boxes);

// Frame captions.
QString AddedCaption(int count);
QString ChangedCaption(int count);
QString LoadedCaption(int count);

// The book as the destination needs it.
QList<devlink::QueueEntry> QueueEntries(const AddressBook &book);

// Operator texts.
inline const QString kAddressBoxNotNumberText = QStringLiteral("地址码必须为0-254的十进制数");
inline const QString kAddressNotDigitsText = QStringLiteral("地址码必须是数字");
inline const QString kAddressAbove254Text = QStringLiteral("地址码不能大于254");
inline const QString kAddressExistsText = QStringLiteral("地址码已存在，不能重复！");
using devlink::kErrorTitle;

} // namespace devices
