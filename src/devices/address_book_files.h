#pragma once
// The address book's two files: data.txt in the program folder (address and
// description, two lines per entry) and Lv1Checked.TXT in the settings folder
// (one "1" or "0" per entry, no line end).

#include "devices/address_book.h"
#include "settings/settings_store.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace devices {

inline const QString kDataFileName = QStringLiteral("data.txt");
inline const QString kTicksFileName = QStringLiteral("Lv1Checked.TXT");

// data.txt as written: GBK, CR LF after every line, an empty book empty.
QByteArray AddressBookFileBytes(const AddressBook &book);
// Lv1Checked.TXT as written.
QString TicksText(const AddressBook &book);

// Each replaces its file whole; false when it could not be written.
bool SaveAddressBook(const QString &programFolder, const AddressBook &book);
bool SaveTicks(const settings::SettingsStore &settings, const AddressBook &book);
// Keeps data.txt as found beside it, as data.txt.bak (replacing an older
// copy), before a book that skipped some of its entries is saved over it.
bool KeepDataFileAsFound(const QString &programFolder);

struct LoadResult {
    AddressBook book;
    // The frame caption; none when there was no data file.
    std::optional<QString> caption;
    // Entries of data.txt left out: an address that is not a whole number
    // from 0 to 254, or one an earlier entry already has.
    int skipped = 0;
    // data.txt is there but could not be read (no permission, far too large).
    bool unreadable = false;
};

// Reads both files. A tick belongs to the entry at its place in data.txt,
// so a skipped entry takes its tick along and the others keep theirs; a
// tick line shorter than the book leaves the rest unticked, characters past
// the book are ignored, and anything but "1" is no tick.
LoadResult LoadAddressBook(const QString &programFolder, const settings::SettingsStore &settings);

// Operator texts.
QString SkippedEntriesText(int skipped);
QString UnreadableDataFileText(const QString &programFolder);
QString DataFileNotSavedText(const QString &programFolder);
QString TicksNotSavedText(const QString &settingsFolder);

} // namespace devices
