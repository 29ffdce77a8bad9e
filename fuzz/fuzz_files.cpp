// The files of the settings and program folders, as found on disk: the first
// input byte chooses the file, the rest is its content. Whatever a file
// holds, what it restores lies within its lists, and writing the restored
// values and reading them again gives the same values.

#include "fuzz_support.h"
#include "support/fakes.h"

#include "captions/boot_scroll.h"
#include "captions/scroll_parameters.h"
#include "captions/static_options.h"
#include "devices/address_book_files.h"
#include "link/device_link.h"
#include "link/port_names.h"
#include "operation/link_choices.h"
#include "pictures/picture_text.h"
#include "platform/gbk_codec.h"
#include "platform/number_text.h"
#include "platform/text_files.h"
#include "settings/parameter_files.h"
#include "settings/settings_store.h"

#include <QDir>
#include <QSet>

using fuzzing::Folder;
using fuzzing::RemainingBytes;

namespace {

// Both freshStore and writeSetting build on this name, so a file written by one is found by the
// store made by the other.
const QString kSettingsFolder = QStringLiteral("savefiles");

// Makes an empty program folder with the settings folder inside it and returns a store on the
// latter. A caller that also needs files beside the settings folder gets the program folder
// through the pointer. It has to run before writeSetting, which passes a path without a root.
settings::SettingsStore freshStore(QString *programFolder = nullptr)
{
    const QString root = Folder::Fresh();
    if (programFolder)
        *programFolder = root;
    // The folder is created even if no setting is written, because some checks start without a
    // file and then have the store write one.
    QDir(root).mkpath(kSettingsFolder);
    return settings::SettingsStore(QDir(root).filePath(kSettingsFolder));
}

// The lines as a GBK file holds them.
QStringList asWritten(const QStringList &lines)
{
    // Expected text goes through the same conversion as saved text, so a character lost to GBK is
    // not taken for a difference between what was written and what was read.
    QStringList out;
    for (const QString &l : lines)
        out << platform::fromGbk(platform::toGbk(l));
    return out;
}

void writeSetting(const QString &name, const QByteArray &bytes)
{
    Folder::Write(kSettingsFolder + QLatin1Char('/') + name, bytes);
}

// An address appears once at most and lies within 0 to 254, whatever the data file held; 255 is
// out of range here.
void checkBook(const devices::AddressBook &book)
{
    QSet<int> seen;
    for (const devices::AddressEntry &e : book.entries()) {
        FUZZ_CHECK(e.address >= 0 && e.address <= 254, QString::number(e.address));
        FUZZ_CHECK(!seen.contains(e.address), QString::number(e.address));
        seen.insert(e.address);
    }
}

// Text for a failed comparison. Descriptions are shown as hex of their UTF-8 bytes, so a space, a
// bar or an unprintable character in one cannot be confused with the separators.
QString describe(const devices::AddressBook &book)
{
    QStringList entries;
    for (const devices::AddressEntry &e : book.entries())
        entries << QStringLiteral("%1 %2 %3").arg(e.address).arg(QString::fromLatin1(e.description.toUtf8().toHex()))
                       .arg(e.ticked);
    return entries.join(QLatin1Char('|'));
}

void addressBook(FuzzedDataProvider &in)
{
    QString program;
    const settings::SettingsStore store = freshStore(&program);
    // The ticks are drawn first because RemainingBytes takes everything that is left for the data
    // file.
    const QByteArray ticks = fuzzing::Bytes(in, 64);
    Folder::Write(devices::kDataFileName, RemainingBytes(in));
    writeSetting(devices::kTicksFileName, ticks);
    const devices::LoadResult loaded = devices::LoadAddressBook(program, store);
    // Damaged content must still load: bad entries may be counted as skipped, but the book may not
    // be reported unreadable and a caption must be there.
    FUZZ_CHECK(!loaded.unreadable && loaded.caption);
    FUZZ_CHECK(loaded.skipped >= 0);
    checkBook(loaded.book);
    // Saved and read again: the same book, nothing skipped.
    FUZZ_CHECK(devices::SaveAddressBook(program, loaded.book) && devices::SaveTicks(store, loaded.book));
    const devices::LoadResult again = devices::LoadAddressBook(program, store);
    FUZZ_CHECK(again.skipped == 0 && again.caption == loaded.caption, *again.caption);
    // The expected book is rebuilt entry by entry from copies, with only the descriptions changed
    // to their GBK form. Addresses are already known to be unique and in range, so append has no
    // reason to refuse one.
    devices::AddressBook expected;
    for (devices::AddressEntry e : loaded.book.entries()) {
        e.description = asWritten({e.description}).first();
        FUZZ_CHECK(expected.append(e));
    }
    FUZZ_CHECK(again.book == expected, describe(again.book) + QStringLiteral(" / ") + describe(expected));
}

// Replaces one slot's line in a message file and checks that the other lines survive, both in
// memory and after a trip through the disk.
void slotRecords(FuzzedDataProvider &in)
{
    const settings::SettingsStore store = freshStore();
    const int slot = in.ConsumeIntegralInRange(1, pictures::kMessageSlotCount);
    const bool small = in.ConsumeBool();
    // A slot is one line of the file, so a line break inside the record would push every later
    // slot out of place.
    const QString record = fuzzing::GbkText(in, 40).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const QString file = small ? QStringLiteral("DXX.TXT") : QStringLiteral("DXD.TXT");
    const QByteArray bytes = RemainingBytes(in);
    // With no bytes left the file is not created, which exercises the update without existing
    // lines.
    if (!bytes.isEmpty())
        writeSetting(file, bytes);
    const auto lines = store.readLines(file);
    const QStringList updated = pictures::UpdatedSlotLines(lines, slot, record);
    // The result has the full number of slots however short or long the file was. Slots count from
    // 1 and the list from 0, so slot 3 is found at index 2.
    FUZZ_CHECK(updated.size() == pictures::kMessageSlotCount);
    FUZZ_CHECK(updated.at(slot - 1) == pictures::SlotLabel(slot) + record);
    // Only slots the file really had are compared; with a file of 2 lines, slots 3 and up are not
    // checked here.
    for (int n = 1; n <= pictures::kMessageSlotCount; ++n)
        if (n != slot && lines && n <= lines->size())
            FUZZ_CHECK(updated.at(n - 1) == lines->at(n - 1));
    // Written and read back: the same lines (a character GBK cannot hold
    // is written as "?").
    FUZZ_CHECK(store.writeFile(file, updated.join(QStringLiteral("\r\n"))));
    const auto back = store.readLines(file);
    FUZZ_CHECK(back && *back == asWritten(updated), back ? back->join(QLatin1Char('|')) : QString());
}

void scrollParameters(FuzzedDataProvider &in)
{
    const QString digits = platform::fromGbk(RemainingBytes(in));
    const captions::ScrollPanelValues current;
    // Each list choice read must be a valid index into that list's items, even when the digits
    // name one beyond its end.
    const captions::ScrollPanelValues read = captions::ReadScrollParametersRecord(digits, current);
    for (int i = 0; i < captions::kScrollListCount; ++i)
        FUZZ_CHECK(read.lists[i] >= 0 && read.lists[i] < captions::ScrollListItems(i).size(),
                   QString::number(i) + QLatin1Char(':') + QString::number(read.lists[i]));
    // These two are not taken from the record, so they must come through unchanged from the values
    // passed in.
    FUZZ_CHECK(read.pauseSeconds == current.pauseSeconds && read.save == current.save);
    // The position is kept as text but the formatter takes a number, so it must parse before the
    // record can be built.
    const auto position = platform::WholeInt(read.verticalPosition);
    FUZZ_CHECK(position, read.verticalPosition);
    const QString record = captions::FormatScrollParametersRecord(read.lists, *position);
    FUZZ_CHECK(record.size() == 22, record);
    // The second read starts from different values. A field that was not taken from the record
    // would keep its 0 or "1" here and differ from the first read, unless that happened to be its
    // value.
    captions::ScrollPanelValues other;
    other.lists.fill(0);
    other.verticalPosition = QStringLiteral("1");
    const captions::ScrollPanelValues back = captions::ReadScrollParametersRecord(record, other);
    FUZZ_CHECK(back.lists == read.lists, record);
    FUZZ_CHECK(back.verticalPosition == read.verticalPosition, back.verticalPosition);
}

void bootScrollSlots(FuzzedDataProvider &in)
{
    const int slot = in.ConsumeIntegralInRange(1, captions::kSlotCount);
    const bool noFile = in.ConsumeBool();
    // The generated text may contain line breaks; the record made from it may not, since it has to
    // fit on one line of the slot file.
    const QString record = captions::SlotRecordText(fuzzing::GbkText(in, 80));
    FUZZ_CHECK(!record.contains(QLatin1Char('\r')) && !record.contains(QLatin1Char('\n')), record);
    const settings::SettingsStore store = freshStore();
    if (!noFile)
        writeSetting(captions::kSlotFile, RemainingBytes(in));
    const auto found = store.readLines(captions::kSlotFile);
    // RecordSlot writes the file again, so the old lines are compared in their GBK form. No value
    // here means that there was no file, which is a different case from an empty one.
    const std::optional<QStringList> before = found ? std::optional(asWritten(*found)) : std::nullopt;
    const QString written = asWritten({record}).first();
    FUZZ_CHECK(captions::RecordSlot(store, slot, record));
    const auto after = store.readLines(captions::kSlotFile);
    FUZZ_CHECK(after);
    if (!before) {
        FUZZ_CHECK(after->size() == captions::kSlotCount);
        // Only the end of the line is compared, so whatever stands before the record is left open.
        FUZZ_CHECK(after->at(slot - 1).endsWith(written));
        return;
    }
    // Every other line stays as it was; the slot's line records the message
    // when the file reaches it.
    FUZZ_CHECK(after->size() == before->size(), QString::number(after->size()));
    // The line count stays the same even if the slot lies beyond the end. With slot 5 and a file
    // of 3 lines, no index reaches 4, so all three lines must be unchanged and the message is not
    // recorded, though RecordSlot still reports success.
    for (int i = 0; i < before->size(); ++i) {
        if (i == slot - 1)
            FUZZ_CHECK(after->at(i).endsWith(written));
        else
            FUZZ_CHECK(after->at(i) == before->at(i), after->at(i));
    }
}

// The four fields that index a list must point at an existing item; the remaining fields are not
// looked at here.
void checkStaticOptions(const captions::StaticOptionValues &v)
{
    FUZZ_CHECK(v.lineSpacing >= 0 && v.lineSpacing < captions::LineSpacingItems().size());
    FUZZ_CHECK(v.horizontalOffset >= 0 && v.horizontalOffset < captions::HorizontalOffsetItems().size());
    FUZZ_CHECK(v.brightness >= 0 && v.brightness < captions::BrightnessItems().size());
    FUZZ_CHECK(v.background >= 0 && v.background < captions::BackgroundItems().size());
}

// Starting values for a second read, chosen to differ from the defaults used for the first, so
// that a field falling back on them instead of the file can be noticed.
captions::StaticOptionValues otherStaticOptions()
{
    return {0, 0, QStringLiteral("1"), 1, 0, true, QStringLiteral("16")};
}

void staticOptions(FuzzedDataProvider &in)
{
    const QStringList lines = fuzzing::Lines(in, 4096);
    const captions::StaticOptionValues read = captions::ReadStaticOptionsRecord(lines, {});
    checkStaticOptions(read);
    // The record must split into exactly 11 lines, which also catches a value that brings a line
    // break of its own.
    const QStringList record = captions::BuildStaticOptionsRecord(read).split(QStringLiteral("\r\n"));
    FUZZ_CHECK(record.size() == 11);
    // All fields are compared, so this record has to carry the complete set of options.
    FUZZ_CHECK(captions::ReadStaticOptionsRecord(record, otherStaticOptions()) == read,
               record.join(QLatin1Char('|')));
}

void staticTextParams(FuzzedDataProvider &in)
{
    const settings::SettingsStore store = freshStore();
    writeSetting(captions::kStaticTextParamsFile, RemainingBytes(in));
    const captions::StaticOptionValues read = captions::ReadStaticTextParams(store, {});
    checkStaticOptions(read);
    FUZZ_CHECK(platform::WholeInt(read.verticalPosition), read.verticalPosition);
    FUZZ_CHECK(captions::WriteStaticTextParams(store, read));
    captions::StaticOptionValues back = captions::ReadStaticTextParams(store, otherStaticOptions());
    // Bold and dot size are copied over before the comparison, which leaves them out of it; every
    // other field must come back from the file.
    back.bold = read.bold;
    back.dotSize = read.dotSize;
    FUZZ_CHECK(back == read, captions::FormatStaticTextParams(back));
}

void staticPictureParams(FuzzedDataProvider &in)
{
    const settings::SettingsStore store = freshStore();
    // The font index is limited by the number of fonts the caller has. The count starts at 1 so
    // that index 0 is always valid, and the second read uses the same count.
    const int fonts = in.ConsumeIntegralInRange(1, 40);
    writeSetting(QStringLiteral("jz_pic_cs.txt"), RemainingBytes(in));
    const settings::StaticPictureParams read = settings::ReadStaticPictureParams(store, {}, fonts);
    FUZZ_CHECK(read.font >= 0 && read.font < fonts);
    // The upper limits are exclusive: a line spacing may be 0 to 16 and a vertical shift 0 to 120.
    FUZZ_CHECK(read.lineSpacing >= 0 && read.lineSpacing < 17 && read.verticalShift >= 0
               && read.verticalShift < 121 && read.height >= 0 && read.height < 61 && read.bold >= 0
               && read.bold < 2 && read.background >= 0 && read.background < 17 && read.colour >= 0
               && read.colour < 10);
    // These four are free text with no range to check, only the rule that each stays on one line.
    for (const QString &t : {read.dotSize, read.horizontalOffset, read.verticalOffset, read.grey})
        FUZZ_CHECK(!t.contains(QLatin1Char('\r')) && !t.contains(QLatin1Char('\n')), t);
    FUZZ_CHECK(settings::WriteStaticPictureParams(store, read));
    const settings::StaticPictureParams other{QStringLiteral("1"), 0, 0, 0, 1, 0, QStringLiteral("1"),
                                              QStringLiteral("1"), 0, QStringLiteral("1"), 0};
    FUZZ_CHECK(settings::ReadStaticPictureParams(store, other, fonts) == read,
               settings::FormatStaticPictureParams(read));
}

void modelChoice(FuzzedDataProvider &in)
{
    const settings::SettingsStore store = freshStore();
    if (in.ConsumeBool())
        writeSetting(QStringLiteral("xinghao.txt"), RemainingBytes(in));
    const settings::ModelChoice choice = settings::LoadModelChoice(store);
    FUZZ_CHECK(choice.index >= 0 && choice.index <= 2);
    // Index 1 is the unchanged choice, so 0 and 2 must report a change and 1 must not, including
    // when the file is missing.
    FUZZ_CHECK(choice.changed == (choice.index != 1));
    // Loading must not leave the folder in a state that gives another choice the next time.
    const settings::ModelChoice again = settings::LoadModelChoice(store);
    FUZZ_CHECK(again.index == choice.index);
}

// Restores the port and baud choices from files that may each be missing or hold anything, then
// checks the link, the files and the absence of side effects.
void linkFiles(FuzzedDataProvider &in)
{
    const settings::SettingsStore store = freshStore();
    const QByteArray port = fuzzing::Bytes(in, 32);
    if (in.ConsumeBool())
        writeSetting(operation::kPortFile, port);
    if (in.ConsumeBool())
        writeSetting(operation::kBaudFile, RemainingBytes(in));
    // The order matters: the ports, prompts and link are built from the clock, and the context
    // from all of them. Destruction runs in reverse, so each object goes before those it was built
    // from.
    testing::FakeClock clock;
    testing::FakePortFactory ports{clock};
    testing::ScriptedDialogs dialogs;
    testing::RecordingPrompts prompts{clock};
    devlink::DeviceLink link{ports, clock, [](int com) { return QStringLiteral("/dev/fake%1").arg(com); }};
    operation::OperationContext ctx{link, clock, dialogs, store, prompts};
    const operation::LinkRestore r = operation::ConfigureLinkAtStartup(ctx);
    FUZZ_CHECK(r.portIndex >= 0 && r.portIndex <= 12 && r.baudIndex >= 0 && r.baudIndex <= 7);
    FUZZ_CHECK(link.baudRate() == devlink::BaudRateForIndex(r.baudIndex));
    // After the restore both files must hold the indexes in use, even if they were missing or
    // unusable before. Text that does not parse gives an empty optional, which never equals an
    // index.
    FUZZ_CHECK(platform::WholeInt(store.readFirstLine(operation::kPortFile).value_or(QString())) == r.portIndex);
    FUZZ_CHECK(platform::WholeInt(store.readFirstLine(operation::kBaudFile).value_or(QString())) == r.baudIndex);
    // Restoring only sets the choices: no message is shown and no port is created.
    FUZZ_CHECK(dialogs.messages.isEmpty() && ports.created.isEmpty());
}

void portMapping(FuzzedDataProvider &in)
{
    const int com = in.ConsumeIntegralInRange(1, 12);
    // Only the path is kept; the temporary store ends with this statement, while its folder stays
    // for the mapping file.
    const QString folder = freshStore().folder();
    writeSetting(QStringLiteral("PORTS.TXT"), RemainingBytes(in));
    const auto lines = platform::readTextLines(folder, QStringLiteral("PORTS.TXT"));
    FUZZ_CHECK(lines);
    const QString mapped = devlink::MappedPort(*lines, com);
    FUZZ_CHECK(mapped == mapped.trimmed(), mapped);
    // An empty result means the file has no mapping for this number, so there is nothing to hold
    // the resolved port against.
    if (!mapped.isEmpty())
        FUZZ_CHECK(devlink::ResolveSystemPort(com, folder) == mapped);
    // A mapping line put first wins; a comment changes nothing.
    const QString first = QStringLiteral("com%1 = /dev/ttyUSB9").arg(com);
    // The added line is in lower case with spaces around the sign, so for number 3 "com3 =
    // /dev/ttyUSB9" must be accepted in that form and win over any later line for the same number.
    FUZZ_CHECK(devlink::MappedPort(QStringList{first} + *lines, com) == QStringLiteral("/dev/ttyUSB9"));
    FUZZ_CHECK(devlink::MappedPort(QStringList{QStringLiteral("#COM%1=x").arg(com)} + *lines, com) == mapped);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The range and the cases belong together: 9 reaches portMapping through the default, so a new
    // case needs a wider range or it is never chosen.
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: addressBook(in); break;
    case 1: slotRecords(in); break;
    case 2: scrollParameters(in); break;
    case 3: bootScrollSlots(in); break;
    case 4: staticOptions(in); break;
    case 5: staticTextParams(in); break;
    case 6: staticPictureParams(in); break;
    case 7: modelChoice(in); break;
    case 8: linkFiles(in); break;
    default: portMapping(in); break;
    }
    return 0;
}
