// captionsim: a virtual caption inserter on a pseudo-terminal and a loopback
// TCP port, with a preview of what it overlays on the picture, or headless
// with one JSON line per frame.

#include "captionpub_version.h"
#include "link/command_frame.h"
#include "platform/command_line.h"
#include "platform/gbk_codec.h"
#include "platform/pseudo_terminal.h"
#include "platform/stop_request.h"
#include "sim/frame_decoder.h"
#include "sim/widgets/preview_window.h"
#include "sim/sim_driver.h"
#include "sim/state_report.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Compact JSON holds no raw line breaks, so each object is exactly one line. The flush lets a
// program reading through a pipe see it at once instead of when the buffer fills.
void printLine(const QJsonObject &o)
{
    const QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Splits the text at the first colon into a name and an argument and sets the matching field,
// leaving the others alone, so several calls add up. "late:250" sets lateMs to 250, plain "late"
// sets 1000. On false the fields may already have changed, so the caller has to give up.
bool parseFault(const QString &text, sim::Faults &faults, sim::DriverOptions &options, QString *error)
{
    const QString name = text.section(QLatin1Char(':'), 0, 0);
    const QString arg = text.section(QLatin1Char(':'), 1);
    bool ok = true;
    if (name == QLatin1String("silent"))
        faults.silent = true;
    else if (name == QLatin1String("late"))
        faults.lateMs = arg.isEmpty() ? 1000 : arg.toInt(&ok);
    else if (name == QLatin1String("wrong"))
        faults.wrongValue = true;
    else if (name == QLatin1String("long"))
        faults.extraBytes = arg.isEmpty() ? 1 : arg.toInt(&ok);
    else if (name == QLatin1String("stop-ack"))
        faults.stopAckAtBlock = arg.toInt(&ok);
    else if (name == QLatin1String("drop") || name == QLatin1String("drop-once")) {
        // Both names share these two fields, so when several are given the last one decides the
        // byte count and whether it happens once.
        options.dropAfterBytes = arg.toLongLong(&ok);
        options.dropOnce = name == QLatin1String("drop-once");
    }
    else
        ok = false;
    if (!ok)
        *error = QStringLiteral("unknown fault: %1").arg(text);
    return ok;
}

// Whether a window could be opened at all; without one QApplication aborts
// before it could report a mistyped option.
bool windowSystemConfigured(const QStringList &arguments)
{
    // One sign is enough. This looks only at the settings and does not try to reach a display. The
    // raw arguments are searched because QApplication has not yet taken its own options out of
    // them.
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || arguments.contains(QLatin1String("-platform"))
        || arguments.contains(QLatin1String("--platform"));
}

// A caption and a picture to look at without a program.
QByteArray demoFrames()
{
    devlink::Destination all;
    devlink::ScrollParameters params;
    params.repetitionsIndex = 24;
    params.verticalPosition = 470;
    params.brightness = 0;
    params.barEffect = 1;
    params.barAbove = 8;
    params.barBelow = 10;
    params.speed = 4;
    params.horizontalOffset = 1;
    params.pauseSeconds = 0;
    // The size block below takes the length of this encoded text in bytes, not characters; a
    // Chinese character takes two bytes in GBK.
    const QByteArray text = platform::toGbk(QStringLiteral("欢迎使用多功能彩色滚动字幕机  ＣＡＰＴＩＯＮ　１２３"));
    QByteArray out = devlink::ScrollParametersHeader(all) + devlink::ScrollParametersBlock(params);
    out += devlink::ScrollTextHeader(all, devlink::kScrollRefresh)
        + devlink::ScrollTextSizeBlock(0, quint16(text.size())) + text;
    // A station logo drawn into a row-order dot matrix.
    QImage logo(160, 64, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so without the fill stray dark ones would end up in the
    // bitmap.
    logo.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read back.
        QPainter p(&logo);
        QFont f(QStringLiteral("WenQuanYi Micro Hei"));
        f.setPixelSize(52);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(logo.rect(), Qt::AlignCenter, QStringLiteral("新闻台"));
    }
    QByteArray bitmap;
    // Packs the rows from top to bottom, 160 / 8 = 20 bytes each, so 64 rows give 1280 bytes. The
    // width must stay a multiple of 8, or the last pixels of each row would be left out.
    for (int y = 0; y < logo.height(); ++y)
        for (int b = 0; b < logo.width() / 8; ++b) {
            quint8 v = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (qGray(logo.pixel(b * 8 + bit, y)) < 128)
                    v |= quint8(0x80 >> bit);
            bitmap.append(char(v));
        }
    devlink::StaticPlacement place;
    place.horizontalOffset = 40;
    place.verticalPosition = 40;
    place.colour = 0 * 32 + 1;   // brightest, over see-through grey B
    out += devlink::StaticPictureHeader(all, logo.width(), quint16(logo.height()), place, 0) + bitmap;
    return out;
}

} // namespace

// Reads the options once to choose the application object and again to act on them, then fills
// DriverOptions, starts the driver and prints the ready line. Only then are the JSON output, idle
// timer, window and demo attached, and the event loop runs until something calls quit(). Bad
// values and a failed start return 2.
int main(int argc, char *argv[])
{
    QCommandLineParser parser;
    const bool hasPty = platform::PseudoTerminal::supported();
    parser.setApplicationDescription(hasPty
        ? QStringLiteral(
            "Virtual caption inserter. Prints one JSON line with the pseudo-terminal path and the TCP port,\n"
            "then shows a preview (or, headless, one JSON line per frame on stdout).")
        : QStringLiteral(
            "Virtual caption inserter. This system has no pseudo-terminal: it listens on TCP only\n"
            "(map a COM entry to tcp://127.0.0.1:<port> in savefiles/PORTS.TXT).\n"
            "Prints one JSON line with the TCP port, then shows a preview (or, headless, one JSON\n"
            "line per frame on stdout)."));
    const QCommandLineOption helpOpt = parser.addHelpOption();
    const QCommandLineOption programVersionOpt = parser.addVersionOption();
    const QCommandLineOption addressOpt(QStringList{"a", "address"},
        "A device on the line, address 0-254 with an optional channel 0-3 (e.g. 8:1). Repeat for several devices. Default 1.",
        "addr[:ch]");
    const QCommandLineOption baudOpt("baud-code", "Baud code the devices start at, 0 (1200) to 7 (115200). Default 7.", "code", "7");
    const QCommandLineOption versionOpt("version-byte", "Version number the devices report. Default 120.", "n", "120");
    const QCommandLineOption noPtyOpt("no-pty", hasPty ? QStringLiteral("Do not open a pseudo-terminal.")
                                                       : QStringLiteral("Do not open a pseudo-terminal (never opened here)."));
    const QCommandLineOption noTcpOpt("no-tcp", "Do not listen on TCP.");
    const QCommandLineOption listenOpt("listen", "Address to listen on. Default 127.0.0.1.", "address", "127.0.0.1");
    const QCommandLineOption portOpt("tcp-port", "TCP port; 0 picks a free one. Default 0.", "port", "0");
    const QCommandLineOption serverBaudOpt("server-baud", "Line speed of the TCP server's serial side. Default: the devices' starting speed.", "baud", "0");
    const QCommandLineOption wireOpt("wire-speed", "Read no faster than the line speed allows (10 bits a byte).");
    const QCommandLineOption faultOpt("fault",
        "Misbehave: silent | late[:ms] | wrong | long[:n] (n stray bytes after every answer) | stop-ack:k (font block k on) | drop:n (close every connection after n bytes) | drop-once:n (only the first). Repeatable.",
        "fault");
    const QCommandLineOption eraseOpt("erase-ms", "Time the font erase takes. Default 1500.", "ms", "1500");
    const QCommandLineOption silenceOpt("frame-timeout-ms", "Silence after which a partial frame is dropped. Default 1000.", "ms", "1000");
    const QCommandLineOption headlessOpt("headless", hasPty
        ? QStringLiteral("No window: one JSON line per frame on stdout; exit on SIGTERM/SIGINT or idle.")
        : QStringLiteral("No window: one JSON line per frame on stdout; exit on Ctrl+C or idle."));
    const QCommandLineOption jsonOpt("json", "Also print the JSON lines while the preview is shown.");
    const QCommandLineOption idleOpt("idle-timeout", "Exit after this many seconds without traffic (0: never). Default 0.", "s", "0");
    const QCommandLineOption demoOpt("demo", "Start with a scrolling caption and a static picture shown.");
    const QCommandLineOption grabOpt("grab", "Save the preview window to this PNG after --grab-after ms, then exit.", "file");
    const QCommandLineOption grabAfterOpt("grab-after", "Delay before --grab. Default 1500.", "ms", "1500");
    parser.addOptions({addressOpt, baudOpt, versionOpt, noPtyOpt, noTcpOpt, listenOpt, portOpt, serverBaudOpt,
                       wireOpt, faultOpt, eraseOpt, silenceOpt, headlessOpt, jsonOpt, idleOpt, demoOpt,
                       grabOpt, grabAfterOpt});

    // The options decide which application object we need, so they are read
    // before there is one: help, errors and headless runs must work where no
    // window system is. The real parse follows once the application exists
    // (QApplication takes its own options, such as -platform, out first).
    platform::UseUtf8Console();
    // The parser skips the first entry as the program name, so one is put in front.
    const QStringList rawArguments = QStringList{QStringLiteral("captionsim")}
        + platform::CommandLineArguments(argc, argv);
    // Unlike process() below, parse() neither prints nor exits on a mistake. It also fails on
    // options meant for QApplication, so false does not yet mean the user mistyped something.
    const bool parsed = parser.parse(rawArguments);
    // Written here rather than by the parser, which on Windows shows a
    // message box instead when it finds no console window (run from a
    // script or under Wine).
    if (parsed && parser.isSet(programVersionOpt)) {
        std::fputs("captionsim " CAPTIONPUB_VERSION "\n", stdout);
        return 0;
    }
    const bool headless = parser.isSet(headlessOpt);
    // After a failed parse a window is still attempted if one seems possible, since the failure
    // may come from an option QApplication will remove. Otherwise a plain application is enough
    // for process() to report the mistake.
    const bool windowless = headless || parser.isSet(helpOpt)
        || parser.isSet(QStringLiteral("help-all")) || (!parsed && !windowSystemConfigured(rawArguments));
    // Declared ahead of the driver and the window so that it is destroyed after both.
    std::unique_ptr<QCoreApplication> application;
    if (!windowless) {
        application = std::make_unique<QApplication>(argc, argv);
    } else if (headless && parser.isSet(demoOpt)) {
        // The demonstration draws its picture with fonts, which need a GUI
        // application; off screen, no window system is involved.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *application;
    QCoreApplication::setApplicationName(QStringLiteral("captionsim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CAPTIONPUB_VERSION));
    // The parse that counts: it works on the arguments the application object left over, and
    // prints help or an error and exits by itself.
    parser.process(app);

    auto fail = [](const QString &message) {
        std::fprintf(stderr, "captionsim: %s\n", qPrintable(message));
        return 2;
    };

    sim::Faults faults;
    sim::DriverOptions options;
    // Repeated options collect in one set of faults. This has to finish before the device loop,
    // which copies the set into each device.
    for (const QString &f : parser.values(faultOpt)) {
        QString error;
        if (!parseFault(f, faults, options, &error))
            return fail(error);
    }
    bool ok = false;
    const int baudCode = parser.value(baudOpt).toInt(&ok);
    if (!ok || baudCode < 0 || baudCode > 7)
        return fail(QStringLiteral("baud code must be 0 to 7"));
    QStringList addresses = parser.values(addressOpt);
    if (addresses.isEmpty())
        addresses << QStringLiteral("1");
    // "8:1" gives address 8 on channel 1, and "8" alone gives channel 0. The numbers are checked
    // before the cast to quint8, which would otherwise turn 256 into 0. One bad entry ends the
    // program before anything is opened.
    for (const QString &a : addresses) {
        sim::DeviceConfig c;
        bool okA = false, okC = true;
        const int address = a.section(QLatin1Char(':'), 0, 0).toInt(&okA);
        const QString ch = a.section(QLatin1Char(':'), 1);
        const int channel = ch.isEmpty() ? 0 : ch.toInt(&okC);
        if (!okA || !okC || address < 0 || address > 254 || channel < 0 || channel > 3)
            return fail(QStringLiteral("bad device address: %1").arg(a));
        c.address = quint8(address);
        c.channel = channel;
        c.baudCode = baudCode;
        c.version = quint8(parser.value(versionOpt).toInt());
        c.eraseMs = parser.value(eraseOpt).toInt();
        c.faults = faults;
        options.devices << c;
    }
    // On a system without pseudo-terminals this stays false whatever the options say.
    options.pty = hasPty && !parser.isSet(noPtyOpt);
    options.tcp = !parser.isSet(noTcpOpt);
    options.listenAddress = parser.value(listenOpt);
    options.tcpPort = quint16(parser.value(portOpt).toUInt());
    options.serverBaud = parser.value(serverBaudOpt).toInt();
    options.wireSpeed = parser.isSet(wireOpt);
    options.silenceMs = parser.value(silenceOpt).toLongLong();

    // Clean exit when asked to stop (SIGTERM, SIGINT, Ctrl+C): the final state goes out as the last
    // line. Set up before the ready line, which invites a stop at any time.
    platform::OnStopRequest(&app, [] { QCoreApplication::quit(); });

    sim::SimDriver driver(options);
    QString error;
    if (!driver.start(&error))
        return fail(error);
    // Printed before the event handlers are connected, so it is the first line on stdout and a
    // script can read the endpoints from it.
    printLine(driver.readyJson());

    const bool json = headless || parser.isSet(jsonOpt);
    if (json) {
        // The driver is captured by reference in these handlers; it lives in main() and so
        // outlasts the event loop that calls them.
        QObject::connect(&driver, &sim::SimDriver::lineEvent, &app,
                         [&driver](const sim::LineEvent &e) { printLine(driver.eventJson(e)); });
        QObject::connect(&driver, &sim::SimDriver::replySent, &app, [&driver](quint8 from, const QByteArray &b) {
            // Only the first 64 bytes are shown, at most 128 hex digits, while "length" gives the
            // full size; a reader can tell a shortened reply by comparing the two.
            printLine(QJsonObject{{"type", "reply"}, {"t", driver.nowMs()}, {"from", from},
                                  {"bytes", QString::fromLatin1(b.left(64).toHex().toUpper())},
                                  {"length", int(b.size())}});
        });
        QObject::connect(&driver, &sim::SimDriver::connectionDropped, &app, [&driver](const QString &name) {
            printLine(QJsonObject{{"type", "dropped"}, {"t", driver.nowMs()}, {"endpoint", name}});
        });
    }

    const int idleSeconds = parser.value(idleOpt).toInt();
    if (idleSeconds > 0) {
        auto *idle = new QTimer(&app);
        // Polled every 100 ms, so the exit comes slightly late: with 5 seconds, at the first tick
        // where idleMs() is above 5000. The LL makes the product 64 bits wide, so large values do
        // not overflow an int.
        QObject::connect(idle, &QTimer::timeout, &app, [&driver, idleSeconds] {
            if (driver.idleMs() > idleSeconds * 1000LL)
                QCoreApplication::quit();
        });
        idle->start(100);
    }

    // Declared after the driver it is built on, so it is destroyed first.
    std::unique_ptr<sim::PreviewWindow> window;
    if (!headless) {
        window = std::make_unique<sim::PreviewWindow>(driver);
        window->show();
    }
    // Fed once the JSON handlers are connected and the window exists, so the demo frames can show
    // up in both.
    if (parser.isSet(demoOpt))
        driver.feedLocal(demoFrames());
    if (window) {
        // Needs a window, so a headless run ignores the option.
        if (parser.isSet(grabOpt)) {
            const QString file = parser.value(grabOpt);
            // Capturing window by reference is sound because the timer fires inside exec(), while
            // main() still holds it. The file name is a local of this block and is therefore
            // copied.
            QTimer::singleShot(parser.value(grabAfterOpt).toInt(), &app, [&window, file] {
                window->refresh();
                if (!window->grab().save(file, "PNG"))
                    std::fprintf(stderr, "captionsim: cannot write %s\n", qPrintable(file));
                QCoreApplication::quit();
            });
        }
    }

    const int rc = app.exec();
    // Reached after any quit(), whether from a stop request, the idle timer or a grab. The driver
    // still exists, so each device's state can be read as the loop left it and goes out as a
    // single line.
    if (json) {
        QJsonArray devices;
        for (int i = 0; i < driver.bus().size(); ++i)
            devices.append(sim::stateJson(driver.bus().device(i).state(), driver.nowMs()));
        printLine(QJsonObject{{"type", "state"}, {"t", driver.nowMs()}, {"devices", devices}});
    }
    return rc;
}
