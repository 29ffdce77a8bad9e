/*
 * Applies a port or baud choice to the link and stores it as an index in COM.TXT or BTL.TXT, from
 * which start-up restores both. ChoosePort serves the operator's click and the restore alike;
 * startingUp skips its trial opening. ChooseBaud sends its command at the old rate and moves the
 * link over afterwards. ConfigureLinkAtStartup opens no port; TestPortAtStartup needs the index it
 * restored.
 */
#include "operation/link_choices.h"

#include "link/command_frame.h"
#include "link/device_link.h"
#include "link/port_names.h"
#include "operation/port_faults.h"
#include "operation/prompts.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "settings/settings_store.h"

namespace operation {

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

PortChoiceResult ChoosePort(OperationContext &ctx, int index, bool startingUp)
{
    PortChoiceResult result;
    // Both 0 and -1 are stored as "0", and the link keeps the port number it had.
    if (index <= 0) {
        ctx.settings.ensureFolder();
        ctx.settings.writeFile(kPortFile, QStringLiteral("0"));
        result.stored = true;
        return result;
    }
    // The session opens whatever port the link holds, so the new number must be set before the
    // test, and the old one kept for the way back.
    const int previous = ctx.link.portNumber();
    ctx.link.setPortNumber(index);
    if (!startingUp) {
        devlink::PortSession session = PortSessionFor(ctx);
        if (!session.open(0)) {
            // Shown; a missing port has reset the list. The link goes back
            // to the port still stored, as the list does.
            ctx.link.setPortNumber(previous);
            return result;
        }
        session.close();
    }
    ctx.settings.ensureFolder();
    ctx.settings.writeFile(kPortFile, QString::number(index));
    result.stored = true;
    result.hidePortList = true;
    return result;
}

BaudChoiceResult ChooseBaud(OperationContext &ctx, int index, bool startingUp)
{
    BaudChoiceResult result;
    // The index is later narrowed to a quint8 and used to look up BaudListItems, so only 0 to 7
    // may pass.
    if (startingUp || index < 0 || index > 7)
        return result;
    result.closeBaudList = true;
    ctx.settings.ensureFolder();
    devlink::PortSession session = PortSessionFor(ctx);
    // Stops at the first step that fails. BTL.TXT and the link then both keep the old rate, though
    // closeBaudList is already set.
    if (!session.open(0) || !session.write(devlink::BaudCommand(quint8(index))) || !session.drain())
        return result;
    result.sent = true;
    ctx.prompts.FlashPrompt(kDoneText, 1000);
    ctx.settings.writeFile(kBaudFile, QString::number(index));
    // The devices listen at the new rate once the command has left.
    session.close();
    ctx.link.setBaudRate(devlink::BaudRateForIndex(index));
    if (ctx.link.systemPortName().startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        ctx.dialogs.message(QString(), NetworkServerBaudText(devlink::BaudListItems().at(index)),
                            platform::MessageIcon::Information);
    return result;
}

namespace {
// Repairs the file as it reads: a missing file, or a "13" where max is 12, gives the fallback and
// writes it back, so the next start finds a usable index.
int restoreIndex(const settings::SettingsStore &settings, const QString &file, int max, int fallback)
{
    if (const auto line = settings.readFirstLine(file)) {
        if (const auto v = platform::WholeInt(*line); v && *v >= 0 && *v <= max)
            return *v;
    }
    settings.writeFile(file, QString::number(fallback));
    return fallback;
}
} // namespace

LinkRestore ConfigureLinkAtStartup(OperationContext &ctx)
{
    LinkRestore r;
    ctx.link.setBaudRate(115200);
    ctx.settings.ensureFolder();
    r.portIndex = restoreIndex(ctx.settings, kPortFile, 12, 1);
    // With startingUp true this sets the link's port and writes the index again, without opening
    // anything.
    ChoosePort(ctx, r.portIndex, true);
    r.baudIndex = restoreIndex(ctx.settings, kBaudFile, 7, 7);
    ctx.link.setBaudRate(devlink::BaudRateForIndex(r.baudIndex));
    return r;
}

// Builds its own session because the handler of PortSessionFor calls portMissing, while a port
// missing at start-up has to go to storedPortMissing.
void TestPortAtStartup(OperationContext &ctx, int portIndex)
{
    if (portIndex <= 0)
        return;
    // The operator chose this port in an earlier run and has not chosen
    // otherwise: a missing port is told, but the choice is kept.
    devlink::PortSession session(ctx.link, [&ctx](int fault) {
        ctx.dialogs.message(kSerialErrorTitle, ctx.link.faultText(fault), platform::MessageIcon::Error);
        if (fault == platform::FaultInvalidPort && ctx.storedPortMissing)
            ctx.storedPortMissing();
    });
    if (session.open())
        session.closeUnused();
}

} // namespace operation
