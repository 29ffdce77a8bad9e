#include "devices/address_book_files.h"

#include "platform/gbk_codec.h"
#include "platform/text_files.h"

#include <QDir>

namespace devices {

QByteArray AddressBookFileBytes(const AddressBook &book)
{
    QString text;
    for (const AddressEntry &e : book.entries()) {
        // Address 7 with "Hall" gives "7\r\nHall\r\n". Nothing is escaped, so a description must
        // hold no line break.
        text += QString::number(e.address) + QStringLiteral("\r\n");
        text += e.description + QStringLiteral("\r\n");
    }
    return platform::toGbk(text);
}

QString TicksText(const AddressBook &book)
{
    QString text;
    for (const AddressEntry &e : book.entries())
        text += e.ticked ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

bool SaveAddressBook(const QString &programFolder, const AddressBook &book)
{
    return platform::writeFileAtomic(programFolder, kDataFileName, AddressBookFileBytes(book));
}

bool SaveTicks(const settings::SettingsStore &settings, const AddressBook &book)
{
    return settings.writeFile(kTicksFileName, TicksText(book));
}

LoadResult LoadAddressBook(const QString &programFolder, const settings::SettingsStore &settings)
{
    LoadResult result;
    // A missing file is no error: the book is empty, with no caption and unreadable left false.
    if (!platform::fileExistsNoCase(programFolder, kDataFileName))
        return result;
    const auto lines = platform::readTextLines(programFolder, kDataFileName);
    if (!lines) {
        result.unreadable = true;
        return result;
    }
    const QString ticks = settings.readFirstLine(kTicksFileName).value_or(QString());

    // place advances for skipped entries too. With addresses 5, 999, 6 and ticks "101", 999 is
    // dropped and 6 still gets the third character, a tick.
    for (qsizetype first = 0, place = 0; first < lines->size(); first += 2, ++place) {
        const auto address = EntryAddress(lines->at(first));
        // A file ending right after an address gives that entry an empty description.
        const QString description = first + 1 < lines->size() ? lines->at(first + 1) : QString();
        const bool ticked = place < ticks.size() && ticks.at(place) == QLatin1Char('1');
        if (!address || !result.book.append(AddressEntry{*address, description, ticked}))
            ++result.skipped;
    }
    result.caption = LoadedCaption(result.book.size());
    return result;
}

bool KeepDataFileAsFound(const QString &programFolder)
{
    // Copied as raw bytes, so text that would not survive decoding and encoding is kept. A failed
    // read writes nothing and gives false.
    const auto bytes = platform::readFileBytes(programFolder, kDataFileName);
    return bytes && platform::writeFileAtomic(programFolder, kDataFileName + QStringLiteral(".bak"), *bytes);
}

QString SkippedEntriesText(int skipped)
{
    return QStringLiteral("地址表文件 data.txt 中有%1条记录的地址码不是0-254的数字或与前面的记录重复，"
                          "已略过；地址表已按其余记录重新保存，原文件另存为 data.txt.bak。")
        .arg(skipped);
}

QString UnreadableDataFileText(const QString &programFolder)
{
    return QStringLiteral("无法读取地址表文件“%1”，设备地址队列暂时为空。")
        .arg(QDir::toNativeSeparators(platform::findFileNoCase(programFolder, kDataFileName)));
}

QString DataFileNotSavedText(const QString &programFolder)
{
    return QStringLiteral("无法写入文件夹“%1”，设备地址表（data.txt）未能保存。")
        .arg(QDir::toNativeSeparators(programFolder));
}

QString TicksNotSavedText(const QString &settingsFolder)
{
    return QStringLiteral("无法写入文件夹“%1”，设备地址的勾选（Lv1Checked.TXT）未能保存。")
        .arg(QDir::toNativeSeparators(settingsFolder));
}

} // namespace devices
