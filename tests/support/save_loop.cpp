/*
 * Writes one of two known sets of contents through the program's own writers and reads the
 * resulting folders back as raw bytes. The same variant gives the same values each time, so a test
 * can record both results first and later tell whether a file holds one of them whole. The variant
 * must be 0 or 1.
 */
#include "support/save_loop.h"

#include "captions/boot_scroll.h"
#include "captions/static_options.h"
#include "devices/address_book.h"
#include "devices/address_book_files.h"
#include "settings/parameter_files.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QFile>

namespace testing {

namespace {

// A full book (255 entries) so that the data file takes a while to write and
// a kill often lands inside a write.
devices::AddressBook Book(int variant)
{
    devices::AddressBook book;
    // The highest address is included, so the entries run from 0 to 254.
    for (int a = 0; a <= devices::AddressBook::kHighestAddress; ++a) {
        devices::AddressEntry e;
        e.address = a;
        e.description = variant == 0 ? QStringLiteral("演播室%1号机 主路").arg(a)
                                     : QStringLiteral("转播车%1 备用字幕机，二楼机房").arg(a);
        // Variant 0 ticks 0, 3, 6 and so on, variant 1 ticks 2, 5, 8 and so on: 85 entries each,
        // with none in common.
        e.ticked = (a + variant) % 3 == 0;
        book.append(e);
    }
    return book;
}

} // namespace

bool WriteSaveLoopVariant(const SaveLoopFolders &folders, int variant)
{
    const settings::SettingsStore store(folders.settings);
    bool ok = store.WriteSetting(QStringLiteral("BTL"), variant == 0 ? QStringLiteral("3")
                                                                     : QStringLiteral("7"));

    settings::StaticPictureParams picture;
    // Variant 0 writes the defaults of the parameter types, here and for the text below.
    if (variant == 1) {
        picture.dotSize = QStringLiteral("24");
        picture.lineSpacing = 9;
        picture.horizontalOffset = QStringLiteral("16");
        picture.verticalOffset = QStringLiteral("320");
        picture.colour = 4;
    }
    // The writer stands to the left of &&, so it runs even after an earlier failure and every file
    // is still attempted.
    ok = settings::WriteStaticPictureParams(store, picture) && ok;

    captions::StaticOptionValues text;
    if (variant == 1) {
        text.lineSpacing = 12;
        text.horizontalOffset = 40;
        text.verticalPosition = QStringLiteral("288");
        text.brightness = 2;
        text.background = 1;
    }
    ok = captions::WriteStaticTextParams(store, text) && ok;

    ok = captions::RecordSlot(store, 3,
                              captions::SlotRecordText(variant == 0 ? QStringLiteral("欢迎光临")
                                                                    : QStringLiteral("今日节目预告：晚间新闻")))
         && ok;

    const devices::AddressBook book = Book(variant);
    ok = devices::SaveAddressBook(folders.program, book) && ok;
    // The descriptions went to the program folder; the ticks of the same book go through the
    // settings store.
    ok = devices::SaveTicks(store, book) && ok;
    return ok;
}

QMap<QString, QByteArray> SaveLoopFiles(const SaveLoopFolders &folders)
{
    QMap<QString, QByteArray> files;
    const auto take = [&files](const QString &prefix, const QString &path) {
        const QDir dir(path);
        // Hidden files are listed too, so anything else a writer leaves in the folder shows up in
        // the map.
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            QFile f(dir.filePath(name));
            // An unreadable file keeps its entry under a marker and so differs from a missing one.
            files.insert(prefix + QLatin1Char('/') + name,
                         f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
        }
    };
    // The prefix keeps files of the same name in the two folders apart.
    take(QStringLiteral("program"), folders.program);
    take(QStringLiteral("settings"), folders.settings);
    return files;
}

} // namespace testing
