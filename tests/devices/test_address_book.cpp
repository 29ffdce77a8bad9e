/*
 * Exercises the device address book from the edit boxes down to its two files on disk. The edit
 * tests hand AddEntry, ChangeEntry or DeleteEntry the box texts and the selected row, then compare
 * the returned EditResult and usually the book as well. The file tests put raw bytes into a
 * temporary program folder and its settings folder, or save a book there, and compare bytes or
 * entries. Addresses and descriptions live in data.txt and ticks in Lv1Checked.TXT; the two are
 * matched by position alone. No book or folder is shared between tests, so they don't depend on
 * their order.
 */
#include "devices/address_book.h"
#include "devices/address_book_files.h"
#include "link/destination.h"
#include "platform/text_files.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "support/files.h"

#include <QtTest>

using namespace devices;
using testing::hex;

using testing::fileBytes;
using testing::writeBytes;

namespace {

// Builds a book through append(), so a fixture obeys the same rules as real entries. A duplicate
// or out-of-range address stops the whole run with qFatal instead of leaving a shorter book that
// later checks would misjudge.
AddressBook bookOf(const QList<AddressEntry> &entries)
{
    AddressBook book;
    for (const AddressEntry &e : entries) {
        if (!book.append(e))
            qFatal("bad entry %d", e.address);
    }
    return book;
}

// Three entries: 3, 7 and 9.
AddressBook threeEntries()
{
    return bookOf({{3, QStringLiteral("一楼大厅"), true},
                   {7, QStringLiteral("二楼演播室"), false},
                   {9, QStringLiteral("七号机房"), true}});
}

// Gives count different characters, starting at U+4E00, so a shorter result is a prefix of a
// longer one and a cut at the wong place shows. All of them lie in the basic plane: one character
// is one UTF-16 unit here.
QString chars(int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(0x4E00 + i);
    return s;
}

// A temporary program folder with its settings folder.
struct Folders {
    // Has to stay above settings: members are initialised in declaration order, and the settings
    // path is built from dir.path(). The folder is removed again when the struct goes out of
    // scope.
    QTemporaryDir dir;
    QString program() const { return dir.path(); }
    settings::SettingsStore settings{QDir(dir.path()).filePath(QStringLiteral("savefiles"))};
};

// Flattens "no notice" to an empty string, so a data row with an empty message column means that
// no notice is expected.
QString noticeText(const EditResult &r)
{
    return r.notice ? r.notice->text : QString();
}

} // namespace

class AddressBookTest : public QObject {
    Q_OBJECT
private slots:
    void addressBoxCheck_data();
    void addressBoxCheck();
    void add_data();
    void add();
    void addKeepsTheBookWhenRefused();
    void addTakesDescriptionsUpTo33_data();
    void addTakesDescriptionsUpTo33();
    void change_data();
    void change();
    void changeKeepsTheTick();
    void changeWithoutSelectionDoesNothing();
    void duplicateCheck_data();
    void duplicateCheck();
    void deleteShowsTheNewCount();
    void deleteQuestion();
    void bookRefusesWhatBreaksItsRules();
    void dataFileBytes();
    void tickFileBytes();
    void emptyBookWritesEmptyFiles();
    void existingFileKeepsItsName();
    void threeLinesLoadTwoEntries();
    void missingDataFileLeavesBookEmpty();
    void damagedDataFile();
    void tickMismatch_data();
    void tickMismatch();
    void oversizedDataFileIsUnreadable();
    void saveAndLoadAgree();
    void unwritableFolders();
    void queueEntriesFeedTheQueue();
    void writeFailureTexts();
};

void AddressBookTest::addressBoxCheck_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");   // empty: accepted
    const QString notNumber = QStringLiteral("地址码必须为0-254的十进制数");
    const QString tooLarge = QStringLiteral("地址码不能大于255");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("0") << "0" << "";
    QTest::newRow("254") << "254" << "";
    // This check refuses from 256 on, in line with its own message. The limit of 254 is applied
    // later: AddEntry and ChangeEntry refuse 255 with a different text.
    QTest::newRow("255 passes here") << "255" << "";
    QTest::newRow("0012") << "0012" << "";
    QTest::newRow("007") << "007" << "";
    QTest::newRow("256") << "256" << tooLarge;
    QTest::newRow("1234") << "1234" << tooLarge;
    // 400 nines exceed the largest double, about 1.8e308. The text still consists of digits, so it
    // has to count as too large and not as something that is no number.
    QTest::newRow("too many digits for a double") << QString(400, QLatin1Char('9')) << tooLarge;
    QTest::newRow("abc") << "abc" << notNumber;
    QTest::newRow("-3") << "-3" << notNumber;
    QTest::newRow("2.5") << "2.5" << notNumber;
    QTest::newRow("blank") << " " << notNumber;
    QTest::newRow("minus alone") << "-" << notNumber;
}

void AddressBookTest::addressBoxCheck()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    // A check that passes returns no value, which becomes an empty QString and equals the empty
    // message of the accepted rows.
    QCOMPARE(CheckAddressBox(text).value_or(QString()), message);
}

// The rows assume the book 3, 7, 9, so address 7 sits in row 1. A duplicate moves the selection to
// the row that already holds the address; the other outcomes leave the selection as it was.
void AddressBookTest::add_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("boxAfter");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<int>("added");   // the new entry's address, -1 for none
    const QString digits = QStringLiteral("地址码必须是数字");
    const QString above = QStringLiteral("地址码不能大于254");
    const QString exists = QStringLiteral("地址码已存在，不能重复！");
    QTest::newRow("7 when 7 exists") << "7" << -1 << "7" << "" << exists << 1 << -1;
    // The comparison is by number: "007" reads as 7 and collides, while the box keeps its zeros.
    // The selection goes from row 2 to row 1.
    QTest::newRow("007 when 7 exists") << "007" << 2 << "007" << "" << exists << 1 << -1;
    QTest::newRow("255") << "255" << -1 << "255" << "错误" << above << -1 << -1;
    // The address is cut to three characters before it is judged. "2555" becomes "255", which is
    // then refused for exceeding 254, and the box shows the cut text.
    QTest::newRow("2555 cut to 255") << "2555" << -1 << "255" << "错误" << above << -1 << -1;
    // An empty box passes CheckAddressBox but can't be added, because an entry needs a number.
    QTest::newRow("empty") << "" << 0 << "" << "错误" << digits << 0 << -1;
    QTest::newRow("abc") << "abc" << -1 << "abc" << "错误" << digits << -1 << -1;
    // The cut takes the first three characters, zeros included, so "0012" ends up as address 1 and
    // not 12.
    QTest::newRow("0012 cut to 001") << "0012" << -1 << "001" << "" << "" << -1 << 1;
    QTest::newRow("007 is 7") << "007" << -1 << "007" << "" << "" << -1 << 7;
    QTest::newRow("254") << "254" << 1 << "254" << "" << "" << 1 << 254;
    QTest::newRow("0") << "0" << -1 << "0" << "" << "" << -1 << 0;
}

void AddressBookTest::add()
{
    QFETCH(QString, address);
    QFETCH(int, selected);
    QFETCH(QString, boxAfter);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(int, selectedAfter);
    QFETCH(int, added);
    // The row's name picks the fixture: only "007 is 7" contains "is 7", and it gets a book
    // without address 7. If that row were renamed, 7 would already exist and the add would be
    // refused.
    const bool seven = !QByteArray(QTest::currentDataTag()).contains("is 7");
    AddressBook book = seven ? threeEntries()
                             : bookOf({{3, QStringLiteral("一楼大厅"), true}, {9, QString(), false}});
    // Kept as a copy because AddEntry works on book in place; the copy shows whether a refusal
    // left it untouched and gives the old count.
    const AddressBook before = book;

    const EditResult r = AddEntry(book, {address, QStringLiteral("新设备")}, selected);
    QCOMPARE(r.boxes.address, boxAfter);
    QCOMPARE(r.boxes.description, QStringLiteral("新设备"));
    QCOMPARE(r.selectedRow, selectedAfter);
    QCOMPARE(noticeText(r), message);
    if (r.notice) {
        QCOMPARE(r.notice->title, title);
        QCOMPARE(r.notice->icon, platform::MessageIcon::None);
    }
    // A refused add must leave no trace: no change flag, no altered entry and no new caption.
    if (added < 0) {
        QVERIFY(!r.changed);
        QVERIFY(book == before);
        QVERIFY(!r.caption);
        return;
    }
    QVERIFY(r.changed);
    QCOMPARE(book.size(), before.size() + 1);
    // At the end: the file order is the queue order the operator built.
    QCOMPARE(book.at(book.size() - 1), (AddressEntry{added, QStringLiteral("新设备"), false}));
    // The count includes the new entry: 4 for the book of three, 3 for the two-entry book of the
    // "007 is 7" row.
    QCOMPARE(r.caption.value_or(QString()),
             QStringLiteral("设备地址队列 -- 共有%1条记录").arg(before.size() + 1));
}

// Address 7 is taken, so the add is refused. The 40 characters exceed the limit for adding and
// would come back as 30 if the description were cut before the address check.
void AddressBookTest::addKeepsTheBookWhenRefused()
{
    // A long description is cut only once the address has passed.
    AddressBook book = threeEntries();
    const EditResult r = AddEntry(book, {QStringLiteral("7"), chars(40)}, -1);
    QCOMPARE(r.boxes.description, chars(40));
    QCOMPARE(book, threeEntries());
}

// Adding has two thresholds: up to 33 characters are kept whole, and anything longer is cut to 30,
// not to 33. So 33 stays 33 while 34 loses four characters.
void AddressBookTest::addTakesDescriptionsUpTo33_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("30") << chars(30) << chars(30);
    QTest::newRow("31") << chars(31) << chars(31);
    QTest::newRow("33 whole") << chars(33) << chars(33);
    QTest::newRow("34 to 30") << chars(34) << chars(30);
    QTest::newRow("60 to 30") << chars(60) << chars(30);
    QTest::newRow("empty") << "" << "";
    // data.txt gives a description exactly one line. A break inside it would shift the address and
    // description pairs after it, so CR LF becomes a single space.
    QTest::newRow("line break would split the entry") << "东侧\r\n立柱" << "东侧 立柱";
    // 34 characters in 36 UTF-16 units: the cut keeps the 30th whole.
    QTest::newRow("a character outside the basic plane is one")
        << QString(29, QChar(0x4E00)) + QString::fromUcs4(U"\U00020000\U00020001") + QString(3, QChar(0x4E00))
        << QString(29, QChar(0x4E00)) + QString::fromUcs4(U"\U00020000");
}

// The cut text has to appear both in the returned boxes and in the stored entry, otherwise the
// screen and the book would disagree. In the row with two characters outside the basic plane, 30
// kept characters take 31 UTF-16 units.
void AddressBookTest::addTakesDescriptionsUpTo33()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    AddressBook book;
    const EditResult r = AddEntry(book, {QStringLiteral("5"), typed}, -1);
    QVERIFY(r.changed);
    QCOMPARE(r.boxes.description, kept);
    QCOMPARE(book.at(0).description, kept);
}

// All rows edit row 1 of the book 3, 7, 9, that is address 7. A refusal because of a duplicate
// selects the row holding the wanted address; a refusal for range leaves row 1 selected.
void AddressBookTest::change_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<int>("newAddress");   // of row 1, -1 when refused
    QTest::addColumn<QString>("newDescription");
    const QString exists = QStringLiteral("地址码已存在，不能重复！");
    // The row being edited doesn't count as its own duplicate, so a description can be changed
    // while the address stays.
    QTest::newRow("7 to 7 with a new description") << "7" << "演播室二" << "" << 1 << 7 << "演播室二";
    QTest::newRow("7 to 9 while 9 exists") << "9" << "x" << exists << 2 << -1 << "";
    QTest::newRow("7 to 3 while 3 exists") << "3" << "x" << exists << 0 << -1 << "";
    QTest::newRow("7 to 12") << "12" << "x" << "" << 1 << 12 << "x";
    QTest::newRow("7 to 255") << "255" << "x" << "地址码不能大于254" << 1 << -1 << "";
    // Changing allows 60 characters and cuts longer text to exactly 60, unlike adding with its 33
    // and 30. The 34 characters in the last row, which adding would shorten, stay whole here.
    QTest::newRow("60 kept") << "7" << chars(60) << "" << 1 << 7 << chars(60);
    QTest::newRow("61 to 60") << "7" << chars(61) << "" << 1 << 7 << chars(60);
    QTest::newRow("34 kept") << "7" << chars(34) << "" << 1 << 7 << chars(34);
}

void AddressBookTest::change()
{
    QFETCH(QString, address);
    QFETCH(QString, description);
    QFETCH(QString, message);
    QFETCH(int, selectedAfter);
    QFETCH(int, newAddress);
    QFETCH(QString, newDescription);
    AddressBook book = threeEntries();
    const EditResult r = ChangeEntry(book, {address, description}, 1);
    QCOMPARE(noticeText(r), message);
    QCOMPARE(r.selectedRow, selectedAfter);
    // When refused, the book must equal a freshly built one: neither the address nor the
    // description may have been written before the check failed.
    if (newAddress < 0) {
        QVERIFY(!r.changed);
        QCOMPARE(book, threeEntries());
        return;
    }
    QVERIFY(r.changed);
    QCOMPARE(book.size(), 3);
    QCOMPARE(book.at(1), (AddressEntry{newAddress, newDescription, false}));
    // The caption after a change is worded without the queue prefix that adding and deleting use,
    // and the count stays at 3.
    QCOMPARE(r.caption.value_or(QString()), QStringLiteral("共有3条记录"));
}

// Row 0 is ticked, so an edit that rebuilt the entry with a default tick would be noticed here. In
// change() the edited row is unticked and would hide that.
void AddressBookTest::changeKeepsTheTick()
{
    AddressBook book = threeEntries();
    const EditResult r = ChangeEntry(book, {QStringLiteral("30"), QStringLiteral("大厅")}, 0);
    QVERIFY(r.changed);
    QCOMPARE(book.at(0), (AddressEntry{30, QStringLiteral("大厅"), true}));
    QCOMPARE(book.at(1), threeEntries().at(1));
}

void AddressBookTest::changeWithoutSelectionDoesNothing()
{
    AddressBook book = threeEntries();
    // Both texts are longer than the limits for editing, so if the boxes were trimmed before the
    // selection was checked, the comparison below would fail.
    const EditBoxes boxes{QStringLiteral("0012"), chars(70)};
    const EditResult r = ChangeEntry(book, boxes, -1);
    QVERIFY(!r.changed);
    QVERIFY(!r.notice);
    QVERIFY(!r.caption);
    QCOMPARE(r.boxes, boxes);   // not even the address is cut
    QCOMPARE(r.selectedRow, -1);
    QCOMPARE(book, threeEntries());
}

// Mode 0 checks for adding and -1 for changing. A flag of -1 reports a duplicate and moves the
// selection to it; 0 means the address is free and the selection stays. The rows search the book
// 3, 7, 9.
void AddressBookTest::duplicateCheck_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("add, present") << 9 << 0 << 0 << -1 << 2;
    // When adding, the selected row counts as a duplicate too; with mode -1 the same address and
    // selection pass, as the row "change, itself" shows.
    QTest::newRow("add, present and selected") << 9 << 0 << 2 << -1 << 2;
    QTest::newRow("add, absent") << 8 << 0 << 0 << 0 << 0;
    QTest::newRow("change, itself") << 9 << -1 << 2 << 0 << 2;
    QTest::newRow("change, another") << 3 << -1 << 2 << -1 << 0;
    QTest::newRow("change, absent") << 8 << -1 << 2 << 0 << 2;
}

void AddressBookTest::duplicateCheck()
{
    QFETCH(int, address);
    QFETCH(int, mode);
    QFETCH(int, selected);
    QFETCH(int, flag);
    QFETCH(int, selectedAfter);
    const DuplicateResult r = PD_ADD(threeEntries(), address, mode, selected);
    QCOMPARE(r.flag, flag);
    QCOMPARE(r.selectedRow, selectedAfter);
    if (flag == -1)
        QCOMPARE(r.notice, (Notice{QString(), QStringLiteral("地址码已存在，不能重复！"),
                                   platform::MessageIcon::None}));
    else
        QVERIFY(!r.notice);
}

// Removes the middle entry, so the check covers both neighbours. Nothing is selected afterwards,
// yet the boxes keep the text they were called with.
void AddressBookTest::deleteShowsTheNewCount()
{
    AddressBook book = threeEntries();
    const EditBoxes boxes{QStringLiteral("7"), QStringLiteral("二楼演播室")};
    const EditResult r = DeleteEntry(book, 1, boxes);
    QVERIFY(r.changed);
    QCOMPARE(r.selectedRow, -1);
    QCOMPARE(r.boxes, boxes);
    QCOMPARE(r.caption.value_or(QString()), QStringLiteral("设备地址队列 -- 共有2条记录"));
    QCOMPARE(book.entries(), (QList<AddressEntry>{threeEntries().at(0), threeEntries().at(2)}));
    // The tick goes with its entry: "101" for the book 3, 7, 9 becomes "11". If it stayed behind,
    // the tick of 9 would be lost in the position-matched file.
    QCOMPARE(TicksText(book), QStringLiteral("11"));

    // No such row: nothing.
    const EditResult none = DeleteEntry(book, 5, boxes);
    QVERIFY(!none.changed);
    QVERIFY(!none.caption);
    QCOMPARE(book.size(), 2);
}

// The address is shown as a plain decimal without padding, and 0 is an ordinary address that must
// not turn into an empty text.
void AddressBookTest::deleteQuestion()
{
    QCOMPARE(DeleteQuestion({12, QString(), false}), QStringLiteral("真的要删除地址为 12 的记录吗？"));
    QCOMPARE(DeleteQuestion({0, QString(), false}), QStringLiteral("真的要删除地址为 0 的记录吗？"));
}

// The book guards its own rules, whatever the edit functions check before. The calls try a
// duplicate, both sides of the range 0-254, an address held by another row, and row numbers just
// outside 0-2. Each returns false, and the final comparison shows that nothing was half done.
void AddressBookTest::bookRefusesWhatBreaksItsRules()
{
    AddressBook book = threeEntries();
    QVERIFY(!book.append({7, QString(), false}));
    QVERIFY(!book.append({255, QString(), false}));
    QVERIFY(!book.append({-1, QString(), false}));
    QVERIFY(!book.update(0, 9, QString()));
    QVERIFY(!book.update(3, 10, QString()));
    QVERIFY(!book.remove(-1));
    QVERIFY(!book.setTicked(3, true));
    QCOMPARE(book, threeEntries());

    // Addresses 0 to 254 are unique, so 255 entries fill the book completely. Any further valid
    // address is then a duplicate, which is why a full book answers with the duplicate notice and
    // not with one about its size.
    AddressBook full;
    for (int a = 0; a <= 254; ++a)
        QVERIFY(full.append({a, QString(), false}));
    QCOMPARE(full.size(), AddressBook::kMaxEntries);
    const EditResult r = AddEntry(full, {QStringLiteral("100"), QString()}, -1);
    QCOMPARE(noticeText(r), QStringLiteral("地址码已存在，不能重复！"));
    QCOMPARE(full.size(), 255);
}

// An entry is two CR LF lines, address and description, with the text in GBK. Entries keep the
// book's order, 3, 12, 0, without sorting. An empty description still writes its blank line, or
// the next address would be read as the description. Ticks don't appear here.
void AddressBookTest::dataFileBytes()
{
    Folders f;
    const AddressBook book =
        bookOf({{3, QStringLiteral("一楼大厅"), true}, {12, QString(), false}, {0, QStringLiteral("A"), true}});
    QVERIFY(SaveAddressBook(f.program(), book));
    QCOMPARE(fileBytes(f.program(), "data.txt"),
             QByteArray("3\r\n") + hex("D2 BB C2 A5 B4 F3 CC FC") + "\r\n12\r\n\r\n0\r\nA\r\n");
    // The data file lives in the program folder, not among the settings.
    QVERIFY(!QFile::exists(QDir(f.settings.folder()).filePath("data.txt")));
}

// The tick file holds one character per entry in book order, 1 or 0, with no separator and no line
// end. Ticking row 1 turns "1010" into "1110".
void AddressBookTest::tickFileBytes()
{
    Folders f;
    AddressBook book = bookOf({{1, QString(), true}, {2, QString(), false}, {3, QString(), true}, {4, QString(), false}});
    QVERIFY(SaveTicks(f.settings, book));
    QCOMPARE(fileBytes(f.settings.folder(), "Lv1Checked.TXT"), QByteArray("1010"));
    book.setTicked(1, true);
    QVERIFY(SaveTicks(f.settings, book));
    QCOMPARE(fileBytes(f.settings.folder(), "Lv1Checked.TXT"), QByteArray("1110"));
}

void AddressBookTest::emptyBookWritesEmptyFiles()
{
    Folders f;
    // Both files start with content, so a save that skipped an empty book would leave the old
    // entry and tick in place and fail below.
    writeBytes(f.program(), "data.txt", "5\r\nold\r\n");
    writeBytes(f.settings.folder(), "Lv1Checked.TXT", "1");
    QVERIFY(SaveAddressBook(f.program(), AddressBook()));
    QVERIFY(SaveTicks(f.settings, AddressBook()));
    QCOMPARE(fileBytes(f.program(), "data.txt"), QByteArray(""));
    QCOMPARE(fileBytes(f.settings.folder(), "Lv1Checked.TXT"), QByteArray(""));
}

// A file whose name differs only in letter case is written under the name it has. On a
// case-sensitive file system a second file would otherwise appear beside it, and a later load
// could pick the stale one; hence the folder listings are compared, not just the bytes.
void AddressBookTest::existingFileKeepsItsName()
{
    Folders f;
    writeBytes(f.program(), "DATA.TXT", "5\r\nold\r\n");
    writeBytes(f.settings.folder(), "lv1checked.txt", "1");
    const AddressBook book = bookOf({{6, QStringLiteral("新"), true}});
    QVERIFY(SaveAddressBook(f.program(), book));
    QVERIFY(SaveTicks(f.settings, book));
    QCOMPARE(QDir(f.program()).entryList(QDir::Files), QStringList{"DATA.TXT"});
    QCOMPARE(QDir(f.settings.folder()).entryList(QDir::Files), QStringList{"lv1checked.txt"});
    QCOMPARE(fileBytes(f.program(), "DATA.TXT"), QByteArray("6\r\n") + hex("D0 C2") + "\r\n");
    QCOMPARE(fileBytes(f.settings.folder(), "lv1checked.txt"), QByteArray("1"));
}

// The third line is an address without a description line, and it still makes an entry, with an
// empty description. There is no tick file, so both entries load unticked.
void AddressBookTest::threeLinesLoadTwoEntries()
{
    Folders f;
    writeBytes(f.program(), "data.txt", QByteArray("3\r\n") + hex("D2 BB C2 A5 B4 F3 CC FC") + "\r\n12\r\n");
    const LoadResult r = LoadAddressBook(f.program(), f.settings);
    QCOMPARE(r.book.entries(), (QList<AddressEntry>{{3, QStringLiteral("一楼大厅"), false},
                                                    {12, QString(), false}}));
    QCOMPARE(r.caption.value_or(QString()), QStringLiteral("设备地址队列 -- 共有2条设备地址记录"));
    QCOMPARE(r.skipped, 0);
    QVERIFY(!r.unreadable);
}

// A missing file is a normal start and not an error: no caption, nothing skipped, and the three
// ticks without entries are ignored. The caption tells it apart from an empty file, which reports
// 0 records.
void AddressBookTest::missingDataFileLeavesBookEmpty()
{
    Folders f;
    writeBytes(f.settings.folder(), "Lv1Checked.TXT", "111");
    const LoadResult r = LoadAddressBook(f.program(), f.settings);
    QVERIFY(r.book.isEmpty());
    QVERIFY(!r.caption);
    QCOMPARE(r.skipped, 0);
    QVERIFY(!r.unreadable);

    // An empty file is an empty book, and says so.
    writeBytes(f.program(), "data.txt", "");
    QCOMPARE(LoadAddressBook(f.program(), f.settings).caption.value_or(QString()),
             QStringLiteral("设备地址队列 -- 共有0条设备地址记录"));
}

void AddressBookTest::damagedDataFile()
{
    // Copied from a Windows machine in capitals, edited by hand on Linux.
    Folders f;
    const QByteArray lines = QByteArray("5\n") + hex("CE C4 B1 BE") + "\n"   // 5 文本
                             + "x\nnot a number\n"
                             + "255\ntoo large\n"
                             + "5\nsame address again\n"
                             + "2.5\nfraction\n"
                             + "\nno address\n"
                             + "-1\nnegative\n"
                             + "007\n" + hex("C6 DF BA C5 BB FA B7 BF") + "\r\n"   // 7 七号机房
                             + "12\r\n\r\n"
                             + "abc";   // a last address without a description
    writeBytes(f.program(), "DATA.TXT", lines);
    // One tick per entry of the file: 5, x, 255, 5, 2.5, "", -1, 7, 12, abc.
    writeBytes(f.settings.folder(), "LV1CHECKED.TXT", "1111111011");
    const LoadResult r = LoadAddressBook(f.program(), f.settings);
    // Ticks go by the position in the file, counting skipped entries. Address 7 is the eighth
    // entry and gets the 0, and 12 is the ninth and gets a 1. Counting kept entries instead would
    // give 7 the second character and tick it.
    QCOMPARE(r.book.entries(), (QList<AddressEntry>{{5, QStringLiteral("文本"), true},
                                                    {7, QStringLiteral("七号机房"), false},
                                                    {12, QString(), true}}));
    // The seven are x, 255, the second 5, 2.5, the empty address, -1 and abc. The first 5 wins
    // over its repetition, and "007" is accepted as 7.
    QCOMPARE(r.skipped, 7);
    QCOMPARE(r.caption.value_or(QString()), QStringLiteral("设备地址队列 -- 共有3条设备地址记录"));
    // The text is built from the count alone, so it says data.txt even though the file on disk is
    // in capitals here.
    QCOMPARE(SkippedEntriesText(r.skipped),
             QStringLiteral("地址表文件 data.txt 中有7条记录的地址码不是0-254的数字或与前面的记录重复，"
                            "已略过；地址表已按其余记录重新保存，原文件另存为 data.txt.bak。"));
}

// Only the character 1 ticks an entry; any other one unticks it but still uses up its position, so
// "1x1" ticks the first and third. Entries beyond the end of the text stay unticked, and surplus
// characters are ignored.
void AddressBookTest::tickMismatch_data()
{
    QTest::addColumn<QByteArray>("ticks");   // "<missing>": no file
    QTest::addColumn<QList<bool>>("ticked");
    QTest::newRow("missing") << QByteArray("<missing>") << QList<bool>{false, false, false};
    QTest::newRow("empty") << QByteArray("") << QList<bool>{false, false, false};
    QTest::newRow("matching") << QByteArray("101") << QList<bool>{true, false, true};
    QTest::newRow("shorter") << QByteArray("1") << QList<bool>{true, false, false};
    QTest::newRow("longer") << QByteArray("01111") << QList<bool>{false, true, true};
    QTest::newRow("other characters") << QByteArray("1x1") << QList<bool>{true, false, true};
    QTest::newRow("two is not a tick") << QByteArray("212") << QList<bool>{false, true, false};
    // Reading ends at the first line break. If it went on, the third entry would take a 1 from the
    // second line.
    QTest::newRow("first line only") << QByteArray("10\r\n111") << QList<bool>{true, false, false};
    QTest::newRow("line end") << QByteArray("011\r\n") << QList<bool>{false, true, true};
}

void AddressBookTest::tickMismatch()
{
    QFETCH(QByteArray, ticks);
    QFETCH(QList<bool>, ticked);
    Folders f;
    writeBytes(f.program(), "data.txt", "1\r\na\r\n2\r\nb\r\n3\r\nc\r\n");
    // The marker row writes no file at all, which is a different case from the empty file in the
    // next row.
    if (ticks != "<missing>")
        writeBytes(f.settings.folder(), "Lv1Checked.TXT", ticks);
    const LoadResult r = LoadAddressBook(f.program(), f.settings);
    QCOMPARE(r.book.size(), 3);
    QList<bool> got;
    for (const AddressEntry &e : r.book.entries())
        got << e.ticked;
    QCOMPARE(got, ticked);
    QCOMPARE(r.skipped, 0);
}

void AddressBookTest::oversizedDataFileIsUnreadable()
{
    Folders f;
    // One byte more than the size limit. The file exists but is refused as a whole, and the
    // unreadable flag tells this apart from a missing file, which also gives an empty book without
    // a caption.
    writeBytes(f.program(), "data.txt", QByteArray(platform::kMaxTextFileSize + 1, '1'));
    const LoadResult r = LoadAddressBook(f.program(), f.settings);
    QVERIFY(r.unreadable);
    QVERIFY(r.book.isEmpty());
    QVERIFY(!r.caption);
    QCOMPARE(UnreadableDataFileText(f.program()),
             QStringLiteral("无法读取地址表文件“%1”，设备地址队列暂时为空。")
                 .arg(QDir::toNativeSeparators(QDir(f.program()).filePath("data.txt"))));
}

void AddressBookTest::saveAndLoadAgree()
{
    Folders f;
    // Covers what a round trip could lose: an unsorted order, both ends of the address range, an
    // empty description between two others, and spaces around a text that trimming would remove.
    // Both files must be saved, as the ticks exist only in the second.
    const AddressBook book = bookOf({{254, QStringLiteral("二楼演播室"), true},
                                     {0, QString(), false},
                                     {100, QStringLiteral("  前后有空格  "), true}});
    QVERIFY(SaveAddressBook(f.program(), book));
    QVERIFY(SaveTicks(f.settings, book));
    const LoadResult r = LoadAddressBook(f.program(), f.settings);
    QCOMPARE(r.book, book);
    QCOMPARE(r.skipped, 0);
}

void AddressBookTest::unwritableFolders()
{
    // A folder that cannot exist: its parent is a regular file. (Removing
    // write permission does not stop root, who runs the tests in CI.)
    QTemporaryDir dir;
    writeBytes(dir.path(), "plain", "x");
    const QString program = QDir(dir.path()).filePath("plain/program");
    const settings::SettingsStore settings(QDir(dir.path()).filePath("plain/savefiles"));
    QVERIFY(!SaveAddressBook(program, threeEntries()));
    QVERIFY(!SaveTicks(settings, threeEntries()));
    // The failed saves must not have replaced or altered the regular file that blocks the path.
    QCOMPARE(fileBytes(dir.path(), "plain"), QByteArray("x"));

    // A folder whose data file is a folder.
    QVERIFY(QDir(dir.path()).mkpath("program/data.txt"));
    // Here the program folder itself exists, so the failure comes from the data file's name being
    // taken by a folder.
    QVERIFY(!SaveAddressBook(QDir(dir.path()).filePath("program"), threeEntries()));
}

// QueueEntries passes on all five entries with their ticks; leaving out the unticked ones is up to
// the link code. The ticked 3, 100 and 7 become "003100007", three decimal digits each and in book
// order, and then the bytes 03 64 07, since 100 is 0x64.
void AddressBookTest::queueEntriesFeedTheQueue()
{
    const AddressBook book = bookOf({{3, QString(), true},
                                     {12, QString(), false},
                                     {100, QString(), true},
                                     {7, QString(), true},
                                     {0, QString(), false}});
    const QList<devlink::QueueEntry> entries = QueueEntries(book);
    QCOMPARE(entries.size(), 5);
    QCOMPARE(entries.at(1).address, 12);
    QVERIFY(!entries.at(1).ticked);
    QCOMPARE(devlink::BuildQueueString(entries), QStringLiteral("003100007"));
    QCOMPARE(devlink::BuildQueueString(QueueEntries(AddressBook())), QString());

    devlink::DestinationChoice choice;
    choice.option = devlink::DestinationOption::Queue;
    choice.entries = entries;
    const devlink::DestinationResult resolved = devlink::ResolveDestination(choice);
    QVERIFY(resolved.destination);
    QCOMPARE(resolved.destination->queueAddresses, hex("03 64 07"));
}

void AddressBookTest::writeFailureTexts()
{
    // The folder as the system writes it (backslashes on Windows).
    const QString folder = QDir::toNativeSeparators(QStringLiteral("/opt/captionpub"));
    const QString settings = QDir::toNativeSeparators(QStringLiteral("/opt/captionpub/savefiles"));
    // The functions get the folder with forward slashes and must convert it themselves, so the
    // expected texts use the converted form.
    QCOMPARE(DataFileNotSavedText(QStringLiteral("/opt/captionpub")),
             QStringLiteral("无法写入文件夹“%1”，设备地址表（data.txt）未能保存。").arg(folder));
    QCOMPARE(TicksNotSavedText(QStringLiteral("/opt/captionpub/savefiles")),
             QStringLiteral("无法写入文件夹“%1”，设备地址的勾选（Lv1Checked.TXT）未能保存。").arg(settings));
}

QTEST_GUILESS_MAIN(AddressBookTest)
#include "test_address_book.moc"
