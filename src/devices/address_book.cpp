/*
 * Applies the operator's edits to an ordered list of addresses and answers bad input with a
 * notice. Add and change share one path: cut the address text, parse it, look for a duplicate,
 * tidy the description, and only then touch the book, so a refused edit leaves it as it was. The
 * functions keep no state: the caller passes in the book, boxes and selected row, and takes what
 * to show from the result. The book checks range and duplicates again itself, which covers callers
 * that append to it directly.
 */
#include "devices/address_book.h"

#include "platform/number_text.h"

#include <QRegularExpression>
#include <cmath>

namespace devices {

namespace {

constexpr int kAddressBoxLength = 3;
constexpr int kAddedDescriptionLimit = 33;   // longer ones are cut to kAddedDescriptionCut
constexpr int kAddedDescriptionCut = 30;
constexpr int kChangedDescriptionLimit = 60;

// Characters as the operator counts them: a cut never splits a surrogate pair.
qsizetype endOfCharacters(const QString &text, int count)
{
    qsizetype i = 0;
    for (int n = 0; n < count && i < text.size(); ++n) {
        // A lone half of a surrogate pair counts as one character, so the walk goes on through
        // malformed text.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size()
                          && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
    }
    return i;
}

int characterCount(const QString &text)
{
    // Counts code points, in step with endOfCharacters: an emoji of two UTF-16 units is one
    // character in both.
    return int(text.toUcs4().size());
}

QString firstCharacters(const QString &text, int count)
{
    return text.left(endOfCharacters(text, count));
}

// The data file keeps one description per line: a line break inside one
// would shift every entry after it.
QString oneLine(const QString &text)
{
    QString t = text;
    // CR LF goes first; otherwise each one would leave two spaces instead of one.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

bool isWhole(double v)
{
    // 7.0 is whole and 7.5 is not; negative values fail the first test.
    return v >= 0 && v == std::floor(v);
}

// Digits too many for a double are still a number, and a large one.
bool isHugeNumber(const QString &text)
{
    // Asked only after DecimalNumber gave nothing. A leading plus and a fraction match; a minus
    // sign or an exponent does not.
    static const QRegularExpression digits(
        QRegularExpression::anchoredPattern(QStringLiteral("\\+?[0-9]+(\\.[0-9]*)?")));
    return digits.match(text.trimmed()).hasMatch();
}

struct AddressCheck {
    std::optional<int> address;
    QString message;
};

// Add and change take only a whole number from 0 to 254.
AddressCheck checkEntryAddress(const QString &text)
{
    const auto v = platform::DecimalNumber(text);
    if (!v)
        return {std::nullopt, isHugeNumber(text) ? kAddressAbove254Text : kAddressNotDigitsText};
    // The upper bound comes before the whole-number test, so 254.5 is reported as above 254 while
    // 12.5 is reported as not digits. It also keeps the later cast to int in range.
    if (*v > AddressBook::kHighestAddress)
        return {std::nullopt, kAddressAbove254Text};
    if (!isWhole(*v))
        return {std::nullopt, kAddressNotDigitsText};
    return {int(*v), QString()};
}

enum class Edit { Add, Change };

EditResult edit(AddressBook &book, const EditBoxes &boxes, int selectedRow, Edit kind)
{
    EditResult result;
    result.boxes = boxes;
    result.selectedRow = selectedRow;
    const bool change = kind == Edit::Change;
    // Changing with no valid row selected does nothing and shows nothing: the boxes and the
    // selection come back as given.
    if (change && (selectedRow < 0 || selectedRow >= book.size()))
        return result;

    // The cut comes before the check, so "2540" becomes "254" and is judged as that. The shortened
    // text goes back to the box even when it is then refused.
    if (characterCount(boxes.address) > kAddressBoxLength)
        result.boxes.address = firstCharacters(boxes.address, kAddressBoxLength);
    const AddressCheck check = checkEntryAddress(result.boxes.address);
    if (!check.address) {
        result.notice = Notice{kErrorTitle, check.message, platform::MessageIcon::None};
        return result;
    }

    const DuplicateResult duplicate =
        PD_ADD(book, *check.address, change ? kModeChange : kModeAdd, selectedRow);
    if (duplicate.flag == -1) {
        result.notice = duplicate.notice;
        result.selectedRow = duplicate.selectedRow;
        return result;
    }

    // Line breaks are flattened before the characters are counted, so a CR LF counts as one.
    QString description = oneLine(result.boxes.description);
    // Limit and cut differ when adding: 33 characters are kept whole, but 34 are cut to 30.
    // Changing cuts 61 or more to 60.
    if (!change && characterCount(description) > kAddedDescriptionLimit)
        description = firstCharacters(description, kAddedDescriptionCut);
    else if (change && characterCount(description) > kChangedDescriptionLimit)
        description = firstCharacters(description, kChangedDescriptionLimit);
    result.boxes.description = description;

    if (change) {
        result.changed = book.update(selectedRow, *check.address, description);
        if (result.changed)
            result.caption = ChangedCaption(book.size());
    } else {
        result.changed = book.append(AddressEntry{*check.address, description, false});
        if (result.changed)
            result.caption = AddedCaption(book.size());
    }
    return result;
}

} // namespace

int AddressBook::rowOf(int address) const
{
    for (int row = 0; row < size(); ++row) {
        if (entries_.at(row).address == address)
            return row;
    }
    return -1;
}

bool AddressBook::append(const AddressEntry &entry)
{
    if (entry.address < 0 || entry.address > kHighestAddress || rowOf(entry.address) != -1)
        return false;
    entries_.append(entry);
    return true;
}

bool AddressBook::update(int row, int address, const QString &description)
{
    if (row < 0 || row >= size() || address < 0 || address > kHighestAddress)
        return false;
    // An entry may keep its own address, which lets an edit change the description alone.
    const int holder = rowOf(address);
    if (holder != -1 && holder != row)
        return false;
    // Set field by field so that the tick survives; assigning a new entry would clear it.
    entries_[row].address = address;
    entries_[row].description = description;
    return true;
}

bool AddressBook::remove(int row)
{
    if (row < 0 || row >= size())
        return false;
    entries_.removeAt(row);
    return true;
}

bool AddressBook::setTicked(int row, bool ticked)
{
    if (row < 0 || row >= size())
        return false;
    entries_[row].ticked = ticked;
    return true;
}

std::optional<int> EntryAddress(const QString &text)
{
    return checkEntryAddress(text).address;
}

std::optional<QString> CheckAddressBox(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto v = platform::DecimalNumber(text);
    if (!v)
        return isHugeNumber(text) ? devlink::kAddressTooLargeText : kAddressBoxNotNumberText;
    // 255.5 gets past this bound and is then refused as not whole.
    if (*v >= 256)
        return devlink::kAddressTooLargeText;
    if (!isWhole(*v))
        return kAddressBoxNotNumberText;
    // 255 passes here: only add and change refuse it, with their own message.
    return std::nullopt;
}

DuplicateResult PD_ADD(const AddressBook &book, int address, int mode, int selectedRow)
{
    DuplicateResult result;
    result.selectedRow = selectedRow;
    for (int row = 0; row < book.size(); ++row) {
        if (book.at(row).address != address)
            continue;
        // When changing, a match on the selected row itself is passed over. With 7 in selected row
        // 2, changing that row to 7 gives flag 0, while adding 7 gives -1 and row 2.
        if (mode == kModeAdd || row != selectedRow) {
            result.flag = -1;
            result.selectedRow = row;
            result.notice = Notice{QString(), kAddressExistsText, platform::MessageIcon::None};
            return result;
        }
    }
    return result;
}

EditResult AddEntry(AddressBook &book, const EditBoxes &boxes, int selectedRow)
{
    return edit(book, boxes, selectedRow, Edit::Add);
}

EditResult ChangeEntry(AddressBook &book, const EditBoxes &boxes, int selectedRow)
{
    return edit(book, boxes, selectedRow, Edit::Change);
}

QString DeleteQuestion(const AddressEntry &entry)
{
    return QStringLiteral("真的要删除地址为 %1 的记录吗？").arg(entry.address);
}

EditResult DeleteEntry(AddressBook &book, int row, const EditBoxes &boxes)
{
    EditResult result;
    result.boxes = boxes;
    result.selectedRow = row;
    // For a row outside the book the boxes and selection come back as given, with changed false
    // and no caption.
    if (!book.remove(row))
        return result;
    result.changed = true;
    result.selectedRow = -1;
    result.caption = AddedCaption(book.size());
    return result;
}

QString AddedCaption(int count)
{
    return QStringLiteral("设备地址队列 -- 共有%1条记录").arg(count);
}

QString ChangedCaption(int count)
{
    return QStringLiteral("共有%1条记录").arg(count);
}

QString LoadedCaption(int count)
{
    return QStringLiteral("设备地址队列 -- 共有%1条设备地址记录").arg(count);
}

QList<devlink::QueueEntry> QueueEntries(const AddressBook &book)
{
    QList<devlink::QueueEntry> entries;
    entries.reserve(book.size());
    // Unticked entries go along too, each with its tick state, so positions in the queue match
    // rows in the book.
    for (const AddressEntry &e : book.entries())
        entries.append({e.address, e.ticked});
    return entries;
}

} // namespace devices
