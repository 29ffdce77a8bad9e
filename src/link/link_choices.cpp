/*
 * Applies the operator's port and baud choices to the link and keeps them as list indexes in the
 * settings folder. A COM port chosen while running must open before it is stored, and a baud
 * choice must first be written to the port, so a failed attempt leaves the stored value as it was.
 * At startup the stored indexes are read back and set on the link without sending anything.
 */
#include "link/link_choices.h"

#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "link/port_names.h"
#include "platform/dialogs.h"
#include "shell/prompts.h"
#include "shell/settings_store.h"

namespace devlink {

QString LinkStatusText(const QString &portItem, const QString &baudItem)
{
    return QStringLiteral("  串 口：") + portItem + QStringLiteral("\r\n\r\n")
           + QStringLiteral("  波特率：") + baudItem + QStringLiteral("BPS");
}

QString NetworkServerBaudText(const QString &baudItem)
{
    return QStringLiteral("设备已改为%1BPS。网络串口服务器的串口速率不会随之改变，"
                          "请在服务器上把串口速率也设为%1BPS。")
        .arg(baudItem);
}

PortChoiceResult ChoosePort(shell::OperationContext &ctx, int index, bool startingUp)
{
    PortChoiceResult result;
    // The closed item opens nothing and leaves the link's port number alone. A negative index is
    // stored as 0 too.
    if (index <= 0) {
        ctx.settings.ensureFolder();
        ctx.settings.writeFile(kPortFile, QStringLiteral("0"));
        result.stored = true;
        return result;
    }
    ctx.link.setPortNumber(index);
    // At startup the port is not tried here, so the stored choice survives a port that cannot be
    // opened.
    if (!startingUp) {
        if (ctx.link.TryOpenPort() != 0)
            return result;   // shown; a missing port has reset the list
        ctx.link.ClosePort();
    }
    ctx.settings.ensureFolder();
    ctx.settings.writeFile(kPortFile, QString::number(index));
    result.stored = true;
    result.hidePortList = true;
    return result;
}

BaudChoiceResult ChooseBaud(shell::OperationContext &ctx, int index, bool startingUp)
{
    BaudChoiceResult result;
    if (startingUp || index < 0 || index > 7)
        return result;
    result.closeBaudList = true;
    ctx.settings.ensureFolder();
    if (ctx.link.TryOpenPort() != 0)
        return result;
    // The command has to go out at the old rate, which the devices still use, so setBaudRate comes
    // only after the port is closed.
    if (const int fault = WriteBlocks(ctx.link, BaudCommand(quint8(index)))) {
        ctx.link.ShowSerialError(fault);
        ctx.link.ClosePort();
        return result;
    }
    result.sent = true;
    ctx.prompts.FlashPrompt(shell::kDoneText, 1000);
    ctx.settings.writeFile(kBaudFile, QString::number(index));
    // The devices listen at the new rate once the command has left.
    ctx.link.ClosePort();
    ctx.link.setBaudRate(BaudRateForIndex(index));
    if (ctx.link.systemPortName().startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        ctx.dialogs.message(QString(), NetworkServerBaudText(BaudListItems().at(index)),
                            platform::MessageIcon::Information);
    return result;
}

namespace {
// Returns the number in the file's first line when it lies in 0 to max. Anything else, a missing
// file included, is overwritten with the fallback: with max 12 and fallback 1, a stored 13 becomes
// 1.
int restoreIndex(const shell::SettingsStore &settings, const QString &file, int max, int fallback)
{
    if (const auto line = settings.readFirstLine(file)) {
        if (const auto v = shell::settingNumber(*line); v && *v >= 0 && *v <= max)
            return *v;
    }
    settings.writeFile(file, QString::number(fallback));
    return fallback;
}
} // namespace

LinkRestore ConfigureLinkAtStartup(shell::OperationContext &ctx)
{
    LinkRestore r;
    ctx.link.setBaudRate(115200);
    ctx.settings.ensureFolder();
    // The ranges are those of the two lists: 0 to 12 with COM1 as fallback here, 0 to 7 with
    // 115200 as fallback for the rate below.
    r.portIndex = restoreIndex(ctx.settings, kPortFile, 12, 1);
    ChoosePort(ctx, r.portIndex, true);
    r.baudIndex = restoreIndex(ctx.settings, kBaudFile, 7, 7);
    ctx.link.setBaudRate(BaudRateForIndex(r.baudIndex));
    return r;
}

void TestPortAtStartup(shell::OperationContext &ctx, int portIndex)
{
    if (portIndex <= 0)
        return;
    if (ctx.link.OpenPortIfClosed())
        ctx.link.ClosePort();
}

} // namespace devlink
