/*
 * Sends a power-on scrolling text to the devices and then notes its beginning in the slot file.
 * StoreBootScroll checks for empty text, encoded length and destination before it touches the
 * port. The record comes last, after the port has closed without failure, so a failed send leaves
 * the file as it was. RecordSlot reads the present lines, has BuildSlotFile replace one and writes
 * the whole text back.
 */
#include "captions/boot_scroll.h"

#include "captions/caption_send.h"
#include "link/device_text_encoding.h"
#include "operation/port_faults.h"
#include "platform/dialogs.h"
#include "settings/settings_store.h"

namespace captions {

QString SlotLabel(int slot)
{
    return QStringLiteral("[%1]:").arg(slot, 2, 10, QLatin1Char('0'));
}

QString SlotRecordText(const QString &message)
{
    QString line = message.simplified();   // line breaks become blanks
    // A text of 45 characters is kept as its first 30 plus the ellipsis, 31 in all.
    if (line.size() > kSlotRecordLength)
        line = line.left(kSlotRecordLength) + QStringLiteral("…");
    return line;
}

QString BuildSlotFile(const std::optional<QStringList> &existingLines, int slot,
                      const QString &record)
{
    QStringList lines;
    if (existingLines) {
        lines = *existingLines;
    } else {
        for (int s = 1; s <= kSlotCount; ++s)
            lines << SlotLabel(s) + kNoRecordText;
    }
    if (slot >= 1 && slot <= lines.size())
        lines[slot - 1] = SlotLabel(slot) + record;

    // A full file has no line end after its last line; a short one ends every
    // line, as the devices' older software wrote it.
    QString text;
    // With 16 lines the last has no line end; with 3 lines every index is below 15, so all 3 get
    // one; with 20 only the last goes without.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        text += lines.at(i);
        if (i < kSlotCount - 1 || i < lines.size() - 1)
            text += QStringLiteral("\r\n");
    }
    return text;
}

bool RecordSlot(const settings::SettingsStore &store, int slot, const QString &record)
{
    store.ensureFolder();
    return store.writeFile(kSlotFile, BuildSlotFile(store.readLines(kSlotFile), slot, record));
}

bool StoreBootScroll(operation::OperationContext &ctx, const QString &text, quint8 fontCode, int slot,
                     const devlink::DestinationChoice &choice)
{
    auto refuse = [&](const QString &message) {
        ctx.dialogs.message(devlink::kErrorTitle, message, platform::MessageIcon::Error);
        return false;
    };
    if (text.isEmpty())
        return refuse(kBootScrollEmptyText);
    const QByteArray codes = devlink::EncodeDeviceText(text);
    if (codes.size() > kBootScrollByteLimit)
        return refuse(kBootScrollTooLongText);
    const auto destination = operation::ResolveOrTell(ctx, choice);
    if (!destination)
        return false;
    devlink::PortSession session = operation::PortSessionFor(ctx);
    if (!session.open() || !WriteBootScroll(session, *destination, fontCode, codes, true))
        return false;
    if (!session.close())
        return false;   // the devices may not hold it: nothing to record
    // The result is not passed on: true tells that the message went out, even when the record
    // could not be written.
    RecordSlot(ctx.settings, slot, SlotRecordText(text));
    return true;
}

} // namespace captions
