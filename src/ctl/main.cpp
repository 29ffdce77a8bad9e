// captionctl: the device operations of captionpub from a command line.

#include "captionpub_version.h"
#include "ctl/arguments.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "mqtt/mqtt_command_line.h"
#include "platform/command_line.h"
#include "platform/translations.h"
#include "platform/windowless_drawing.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

namespace {

QByteArray ReadStandardInput()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

QtMessageHandler gQtHandler = nullptr;

// Qt's complaints about the session it starts in (no XDG_RUNTIME_DIR under
// cron, a service or sudo) are not the command's business: a script reads
// standard error for what the command did.
void DropSessionWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: "))
        && (message.contains(QLatin1String("XDG_RUNTIME_DIR")) || message.contains(QLatin1String("runtime directory"))))
        return;
    if (gQtHandler)
        gQtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

// Text is drawn off-screen for logos and picture-text messages: a Gui
// application without a window system; the rest need no more than a core one.
std::unique_ptr<QCoreApplication> MakeApplication(int &argc, char **argv, bool drawsText)
{
    std::unique_ptr<QCoreApplication> app;
    if (drawsText) {
        platform::UseWindowlessDrawing();
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("captionpub"));
    QCoreApplication::setOrganizationName(QStringLiteral("captionpub"));
    return app;
}

} // namespace

int main(int argc, char *argv[])
{
    gQtHandler = qInstallMessageHandler(DropSessionWarnings);
    platform::UseUtf8Console();
    const QStringList args = platform::CommandLineArguments(argc, argv);
    ctl::Console console;
    // Wherever it stands among the options; after "--" it is a word.
    if (args.mid(0, args.indexOf(QStringLiteral("--"))).contains(QStringLiteral("--version"))) {
        console.out(QStringLiteral("captionctl " CAPTIONPUB_VERSION));
        return ctl::ExitOk;
    }
    // The agent runs any command, logos and picture-text messages too.
    if (const qsizetype at = ctl::FindCommandWord(args).at; at >= 0 && mqtt::IsMqttCommand(args.at(at))) {
        const auto app = MakeApplication(argc, argv, args.at(at) == QLatin1String("agent"));
        return mqtt::RunMqttCommandLine(args, console);
    }
    const ctl::ParseResult parsed = ctl::ParseArguments(args);
    if (!parsed.invocation) {
        console.err(parsed.error);
        return ctl::ExitUsage;
    }
    const ctl::Invocation &invocation = *parsed.invocation;

    const auto app = MakeApplication(argc, argv,
                                     invocation.command == QLatin1String("logo") || invocation.command == QLatin1String("slot")
                                         || invocation.command == QLatin1String("picture"));
    return ctl::RunCommand(invocation, console, ReadStandardInput);
}
