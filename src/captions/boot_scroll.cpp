#include "captions/boot_scroll.h"

#include "captions/caption_send.h"
#include "link/device_link.h"
#include "link/device_text_encoding.h"
#include "link/hex_text.h"
#include "platform/dialogs.h"
#include "shell/settings_store.h"

namespace captions {

QString SlotLabel(int slot)
{
    return QStringLiteral("[%1]:").arg(slot, 2, 10, QLatin1Char('0'));
}

QString SlotRecordText(const QString &message)
{
    QString line = message.simplified();   // line breaks become blanks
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
    for (qsizetype i = 0; i < lines.size(); ++i) {
        text += lines.at(i);
        if (i < kSlotCount - 1 || i < lines.size() - 1)
            text += QStringLiteral("\r\n");
    }
    return text;
}

bool RecordSlot(const shell::SettingsStore &store, int slot, const QString &record)
{
    store.ensureFolder();
    return store.writeFile(kSlotFile, BuildSlotFile(store.readLines(kSlotFile), slot, record));
}

bool StoreBootScroll(shell::OperationContext &ctx, const QString &text, quint8 fontCode, int slot,
                     const DestinationSource &resolve)
{
    auto refuse = [&](const QString &message) {
        ctx.dialogs.message(devlink::kErrorTitle, message, platform::MessageIcon::Error);
        return false;
    };
    if (text.isEmpty())
        return refuse(kBootScrollEmptyText);
    const QString hex = devlink::EncodeDeviceText(text);
    if (hex.size() > kBootScrollHexLimit)
        return refuse(kBootScrollTooLongText);
    const auto destination = resolve();
    if (!destination)
        return false;
    if (!ctx.link.OpenPortIfClosed())
        return false;
    if (!WriteBootScroll(ctx, *destination, fontCode, devlink::fromHexText(hex), true))
        return false;
    if (ctx.link.ClosePort() != 0)
        return false;   // the devices may not hold it: nothing to record
    RecordSlot(ctx.settings, slot, SlotRecordText(text));
    return true;
}

} // namespace captions
