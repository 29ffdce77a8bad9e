// captionctl sends what the window sends: each command's dry run against the
// window's operation for the same inputs, byte for byte, and the refusals
// that send nothing.

#include "support/files.h"
#include "support/link_rig.h"

#include "captions/caption_memory.h"
#include "captions/caption_send.h"
#include "captions/scroll_parameters.h"
#include "ctl/arguments.h"
#include "ctl/commands.h"
#include "ctl/console.h"
#include "ctl/dry_run.h"
#include "devices/device_scan.h"
#include "devices/other_functions.h"
#include "operation/link_choices.h"
#include "pictures/picture_download.h"
#include "pictures/picture_lists.h"
#include "pictures/picture_text.h"
#include "pictures/static_characters.h"

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <functional>

namespace {

// Runs captionctl commands inside the test process and checks the bytes they would send, their
// messages and their exit status. RunCtl parses and runs a command line with its output going to
// temporary files, and DryRunBytes turns the printed frame lines back into bytes. Those are
// compared either with what the window's own operation writes to the port of a test rig, or with
// frames written out in the tables. The runs get a fresh temporary home folder, so stored settings
// do not carry over from one to the next. The picture that some rows use is drawn once, in
// initTestCase, before the tables are built.
struct CtlRun {
    int status = -1;
    QString out;
    QString err;
};

// Returns what was written to the file, read as UTF-8, and closes it, so the caller must not use
// the file afterwards.
QString ReadBack(std::FILE *file)
{
    // After writing, the position is at the end, and a stream must be flushed or repositioned
    // before it may be read.
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    size_t n;
    // A short count still carries data; zero ends the loop.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, qsizetype(n));
    std::fclose(file);
    return QString::fromUtf8(bytes);
}

// Stands in for the program's main function: a line that does not parse prints its error and ends
// with ExitUsage, anything else goes to RunCommand. The input is what a command finds when it
// reads standard input.
CtlRun RunCtl(QStringList args, const QByteArray &input = {})
{
    CtlRun run;
    // Temporary files of this kind are removed by themselves once closed, which ReadBack does.
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    {
        // The console lives in a block of its own, so it is gone before its files are read back
        // and closed.
        ctl::Console console(out, err);
        const ctl::ParseResult parsed = ctl::ParseArguments(args);
        if (!parsed.invocation) {
            console.err(parsed.error);
            run.status = ctl::ExitUsage;
        } else {
            // Input is handed over as a function, so a command that takes no text from standard
            // input need not ask for it.
            run.status = ctl::RunCommand(*parsed.invocation, console, [input] { return input; });
        }
    }
    run.out = ReadBack(out);
    run.err = ReadBack(err);
    return run;
}

// The bytes of a dry run's frame lines.
QByteArray DryRunBytes(const QString &out)
{
    QByteArray bytes;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A frame line is hex, two spaces and "# " with a remark. Lines without that mark are
        // other output and are skipped.
        const int mark = int(line.indexOf(QStringLiteral("  # ")));
        if (mark < 0)
            continue;
        // fromHex passes over the spaces between the pairs: "5A 5B 05" becomes three bytes. The
        // frames are joined without a separator, as they would follow each other on the wire.
        bytes += QByteArray::fromHex(line.left(mark).toLatin1());
    }
    return bytes;
}

using WindowOperation = std::function<void(testing::LinkRig &, const QString &folder)>;

devlink::DestinationChoice Broadcast()
{
    // A destination left at its defaults is a broadcast.
    return {};
}
devlink::DestinationChoice To(int address)
{
    // The address travels as text here, so 5 is passed as "5".
    return {devlink::DestinationOption::OneAddress, QString::number(address), {}};
}
// Builds the queue in the order given, with the flag of each entry set.
devlink::DestinationChoice Queue(QList<int> addresses)
{
    devlink::DestinationChoice choice{devlink::DestinationOption::Queue, {}, {}};
    for (int a : addresses)
        choice.entries.append({a, true});
    return choice;
}

// The first entry of the font list made from the installed families, or an empty string if there
// is none. The rows for logo and slot text give no --font, so they also check that the command
// falls back to this font.
QString FirstFont()
{
    return pictures::FontListItems(QFontDatabase::families()).value(0);
}

} // namespace

// Lets a function object be a column of a test table, which stores its values as QVariant. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(WindowOperation)

class CtlFramesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameFramesAsTheWindow_data();
    void sameFramesAsTheWindow();
    void switchCommands_data();
    void switchCommands();
    void refusalsSendNothing_data();
    void refusalsSendNothing();
    void filesPastTheirCapAreNotRead_data();
    void filesPastTheirCapAreNotRead();
    void maintenanceFrames_data();
    void maintenanceFrames();
    void questionNeedsYes();
    void scanOfflineDryRun();
    void missingPort();

private:
    // Lives as long as the test object, so the picture is there for all rows and the folder is
    // removed at the end.
    QTemporaryDir pictures_;
    // Set in initTestCase, which Qt Test calls before the functions that build the tables.
    QString picturePath_;
};

void CtlFramesTest::initTestCase()
{
    // A 20 x 10 picture: a black bar on white.
    QImage image(20, 10, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before the bar is drawn.
    image.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so the image is no longer being
    // painted on when it is saved. The bar covers columns 2 to 15 and rows 3 to 6.
    QPainter(&image).fillRect(2, 3, 14, 4, Qt::black);
    picturePath_ = QDir(pictures_.path()).filePath(QStringLiteral("bar.png"));
    // A failure here makes Qt Test skip the other tests, instead of letting the picture rows fail
    // for a missing file.
    QVERIFY(image.save(picturePath_));
}

// A row pairs a command line with the window operation that must give the same bytes. Options left
// out on the command line match request fields left at their defaults, so both sides have to be
// changed together.
void CtlFramesTest::sameFramesAsTheWindow_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<WindowOperation>("window");

    QTest::newRow("scroll, broadcast") << QStringList{"send", "scroll", "欢迎光临"} << QByteArray()
        << WindowOperation([](testing::LinkRig &rig, const QString &) {
               captions::CaptionMemory memory;
               captions::CaptionSendRequest r;
               r.mode = captions::ScrollLarge;
               r.text = QStringLiteral("欢迎光临");
               captions::SendCaption(rig.ctx, r, memory);
           });
    // "-" takes the text from standard input. Its final line feed is dropped and the inner one
    // becomes CR LF, which is why the window's side has two lines and no line break at the end.
    QTest::newRow("scroll small append from stdin, queue")
        << QStringList{"--queue", "3,7", "send", "scroll", "-", "--small", "--append"}
        << QString("第一行\n第二行\n").toUtf8()
        << WindowOperation([](testing::LinkRig &rig, const QString &) {
               captions::CaptionMemory memory;
               captions::CaptionSendRequest r;
               r.mode = captions::ScrollSmall;
               // The counterpart of --append.
               r.button = 1;
               r.text = QStringLiteral("第一行\r\n第二行");
               r.destination = Queue({3, 7});
               captions::SendCaption(rig.ctx, r, memory);
           });
    // The text comes as an argument with a bare line feed and must still match the window's CR LF.
    QTest::newRow("static with options and timed close")
        << QStringList{"--to", "5", "send", "static", "今日\n通知", "--spacing", "3", "--offset", "10",
                       "--line", "200", "--brightness", "1", "--background", "2", "--close-after", "30"}
        << QByteArray()
        << WindowOperation([](testing::LinkRig &rig, const QString &) {
               captions::CaptionMemory memory;
               captions::CaptionSendRequest r;
               r.mode = captions::StaticLarge;
               r.text = QStringLiteral("今日\r\n通知");
               // Fields that are typed as text stay text in the request, so 30 seconds is "30",
               // while the choices below are numbers.
               r.autoCloseText = QStringLiteral("30");
               r.options.lineSpacing = 3;
               r.options.horizontalOffset = 10;
               r.options.verticalPosition = QStringLiteral("200");
               r.options.brightness = 1;
               r.options.background = 2;
               r.destination = To(5);
               captions::SendCaption(rig.ctx, r, memory);
           });
    QTest::newRow("boot scroll") << QStringList{"send", "scroll", "开机", "--boot"} << QByteArray()
        << WindowOperation([](testing::LinkRig &rig, const QString &) {
               captions::CaptionMemory memory;
               captions::CaptionSendRequest r;
               r.mode = captions::ScrollLarge;
               r.boot = true;
               r.text = QStringLiteral("开机");
               captions::SendCaption(rig.ctx, r, memory);
           });
    // Speed and repetitions are numbers in the lists, but the line and the pause are given as
    // text.
    QTest::newRow("scroll parameters")
        << QStringList{"--to", "9", "params", "--speed", "3", "--repetitions", "5", "--line", "500", "--pause", "10"}
        << QByteArray()
        << WindowOperation([](testing::LinkRig &rig, const QString &) {
               captions::ScrollPanelValues v;
               v.lists[captions::Speed] = 3;
               v.lists[captions::Repetitions] = 5;
               v.verticalPosition = QStringLiteral("500");
               v.pauseSeconds = QStringLiteral("10");
               // The command line does not ask for the values to be saved, so the window's side
               // must not either.
               v.save = false;
               captions::SendScrollParameters(rig.ctx, v, To(9));
           });
    QTest::newRow("logo") << QStringList{"logo", "台标", "--size", "24", "--line", "40"} << QByteArray()
        << WindowOperation([](testing::LinkRig &rig, const QString &) {
               pictures::CharacterDownloadRequest r;
               r.controls.renderSource = QStringLiteral("台标");
               r.controls.dotSize = QStringLiteral("24");
               r.controls.fontName = FirstFont();
               r.parameters.verticalPosition = QStringLiteral("40");
               pictures::DownloadCharacters(rig.ctx, r);
           });
    QTest::newRow("slot text") << QStringList{"slot", "7", "text", "天气", "--small", "--bold"} << QByteArray()
        << WindowOperation([](testing::LinkRig &rig, const QString &) {
               pictures::SlotTextRequest r;
               r.text = QStringLiteral("天气");
               r.fontName = FirstFont();
               r.bold = true;
               // Slot 7, small, and shown, since --no-show is absent.
               r.target = {true, 7, true};
               pictures::DownloadSlotText(rig.ctx, r);
           });
    // A local copy lets the lambdas below capture the path by value rather than the test object.
    const QString picture = picturePath_;
    QTest::newRow("picture") << QStringList{"--queue", "4", "picture", picture, "--line", "40", "--time", "600",
                                            "--brightness", "4"}
                             << QByteArray()
        << WindowOperation([picture](testing::LinkRig &rig, const QString &) {
               // The window asks for its picture through a file chooser, and the rig's dialogs
               // answer with this path. The command gets the same path as an argument.
               rig.dialogs.files = {picture};
               pictures::PictureDownloadRequest r;
               r.parameters.verticalPosition = QStringLiteral("40");
               r.parameters.displaySeconds = QStringLiteral("600");
               r.parameters.brightness = 4;
               r.destination = Queue({4});
               pictures::DownloadPicture(rig.ctx, r);
           });
    QTest::newRow("slot picture") << QStringList{"slot", "3", "picture", picture, "--no-show"} << QByteArray()
        << WindowOperation([picture](testing::LinkRig &rig, const QString &) {
               rig.dialogs.files = {picture};
               pictures::PictureToSlotRequest r;
               // Slot 3 at the normal size and, because of --no-show, not shown.
               r.target = {false, 3, false};
               pictures::DownloadPictureToSlot(rig.ctx, r);
           });
    QTest::newRow("baud 9600") << QStringList{"baud", "9600", "--yes"} << QByteArray()
        << WindowOperation([](testing::LinkRig &rig, const QString &) {
               // The window chooses a rate by its place in the list counted from zero: 1200, 2400,
               // 4800, 9600 makes 9600 number 3.
               operation::ChooseBaud(rig.ctx, 3, false);
           });
}

// Runs the command first and the window's operation second, each with a folder of its own, then
// compares the two byte streams.
void CtlFramesTest::sameFramesAsTheWindow()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(WindowOperation, window);

    QTemporaryDir home;
    const CtlRun run = RunCtl(QStringList{"--dry-run", "--home", home.path()} + args, input);
    QVERIFY2(run.status == ctl::ExitOk, qPrintable(run.err));

    testing::LinkRig rig;
    // Answers yes to up to two questions of the window's operation, as --yes does for the command.
    rig.dialogs.answers = {true, true};
    window(rig, rig.dir.path());
    // No port object means the operation stopped before opening one, and the next line would have
    // nothing to read from.
    QVERIFY(rig.ports.last);
    const QByteArray expected = rig.port().written();
    // Without this, an operation that sent nothing would agree with a dry run that printed
    // nothing.
    QVERIFY(!expected.isEmpty());
    // Compared as spaced hex so that a mismatch can be read in the test's output.
    QCOMPARE(DryRunBytes(run.out).toHex(' '), expected.toHex(' '));
}

// The third byte is the address, FF for a broadcast or a queue. Apart from the video outline, the
// frames end with a count and that many addresses: a queue of 3 and 7 ends in 02 03 07, while a
// single address or a broadcast ends in 00.
void CtlFramesTest::switchCommands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("frames");
    QTest::newRow("endless to 5") << QStringList{"--to", "5", "display", "endless"}
                                  << "5A 5B 05 13 00 11 00";
    QTest::newRow("cancel pause to a queue") << QStringList{"--queue", "3,7", "display", "cancel-pause"}
                                             << "5A 5B FF 13 00 08 02 03 07";
    QTest::newRow("restart address 5") << QStringList{"--to", "5", "restart"} << "5A 5B 05 15 05 00";
    // The range 1-2 is spread out, so the frame ends with the count 02 and the addresses 01 and
    // 02.
    QTest::newRow("restart a queue") << QStringList{"--queue", "1-2", "restart"}
                                     << "5A 5B FF 15 05 02 01 02";
    QTest::newRow("boot display, static only, not saved") << QStringList{"display", "boot", "static-only"}
                                                          << "5A 5B FF 13 00 02 00";
    // --save shows in the fifth byte, which is 01 here and 00 in the row above.
    QTest::newRow("boot display, all on, saved") << QStringList{"--to", "4", "display", "boot", "all-on", "--save"}
                                                 << "5A 5B 04 13 01 03 00";
    QTest::newRow("captions off to a queue") << QStringList{"--queue", "3,7", "captions", "off"}
                                             << "5A 5B FF 19 00 02 03 07";
    QTest::newRow("captions on") << QStringList{"captions", "on"} << "5A 5B FF 19 01 00";
    // The decimal 10 goes out as 0A, and no count of addresses follows it.
    QTest::newRow("video outline") << QStringList{"display", "video", "10"} << "5A 5B FF 14 0A";
    QTest::newRow("captions off, then the rest alike") << QStringList{"--to", "2", "captions", "off"}
                                                      << "5A 5B 02 19 00 00";
}

void CtlFramesTest::switchCommands()
{
    QFETCH(QStringList, args);
    QFETCH(QString, frames);
    QTemporaryDir home;
    const CtlRun run = RunCtl(QStringList{"--dry-run", "--home", home.path()} + args);
    QCOMPARE(run.status, int(ctl::ExitOk));
    // toHex gives small letters and the table is written in capitals.
    QCOMPARE(QString::fromLatin1(DryRunBytes(run.out).toHex(' ').toUpper()), frames);
    // Nothing was done on a device: no "操作完成"; nothing was waited for.
    QCOMPARE(run.err, QString());
}

// ExitUsage is for a command line that is wrong in itself, ExitRefused for input that was
// understood and then turned down. The message column holds just a part of what is printed.
void CtlFramesTest::refusalsSendNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown command") << QStringList{"blink"} << int(ctl::ExitUsage) << "未知的命令：blink";
    QTest::newRow("address 300") << QStringList{"--to", "300", "send", "scroll", "x"} << int(ctl::ExitUsage)
                                 << "地址必须为 0～255 之间的整数：300";
    // One character over the limit of 2000.
    QTest::newRow("scroll text over the limit") << QStringList{"send", "scroll", QString(2001, QChar(0x4E2D))}
                                                << int(ctl::ExitRefused) << "超出范围，最多能发送";
    // An empty argument still counts as a word, so the parser lets it through and the check of the
    // caption refuses it.
    QTest::newRow("empty caption") << QStringList{"send", "static", ""} << int(ctl::ExitRefused)
                                   << "输入信息不能为空";
    QTest::newRow("missing picture") << QStringList{"picture", "/nonexistent/logo.bmp"}
                                     << int(ctl::ExitRefused) << "文件不存在：/nonexistent/logo.bmp";
    QTest::newRow("missing text file") << QStringList{"send", "scroll", "--file", "/nonexistent/t.txt"}
                                       << int(ctl::ExitRefused) << "文件不存在：/nonexistent/t.txt";
    QTest::newRow("dot size too large") << QStringList{"logo", "x", "--size", "515"} << int(ctl::ExitRefused)
                                        << "字符原形最大点阵不能超过512*512，最大像素不能超过265216";
    QTest::newRow("grey adjust out of range") << QStringList{"logo", "x", "--grey", "700"}
                                              << int(ctl::ExitRefused) << "数值应在-650～650之间";
    QTest::newRow("font not installed") << QStringList{"logo", "x", "--font", "No Such Face"}
                                        << int(ctl::ExitRefused) << "字体未安装：No Such Face";
    QTest::newRow("slot 31") << QStringList{"slot", "31", "text", "x"} << int(ctl::ExitUsage)
                             << "保存位置必须为 1～30：31";
    QTest::newRow("list entry not in the list") << QStringList{"params", "--speed", "fast"}
                                                << int(ctl::ExitUsage) << "--speed 的值不在列表中：fast";
    QTest::newRow("append to a static caption") << QStringList{"send", "static", "x", "--append"}
                                                << int(ctl::ExitUsage) << "--append 只能用于滚动字幕";
    QTest::newRow("info without an address") << QStringList{"info"} << int(ctl::ExitUsage)
                                             << "info 需要用 --to N 指定设备地址";
    QTest::newRow("address 63") << QStringList{"address", "63", "--yes"} << int(ctl::ExitUsage)
                                << "数值不能大于62";
    // --yes answers the question but chooses nothing, so the command is still refused.
    QTest::newRow("reset with nothing chosen") << QStringList{"reset", "--yes"} << int(ctl::ExitRefused)
                                               << "还没有选择项，至少得选择一项！";
    // SHORT is replaced in the test by the path of a file of 100 bytes, because the folder is new
    // for each row.
    QTest::newRow("short font library") << QStringList{"font-library", "SHORT"} << int(ctl::ExitRefused)
                                        << "所选文件为100字节";
    // The home folder is empty, so the address book has no addresses to make a queue of.
    QTest::newRow("empty address book") << QStringList{"--queue-book", "restart"} << int(ctl::ExitRefused)
                                        << "你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！";
}

void CtlFramesTest::refusalsSendNothing()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir home;
    const QString shortLibrary = QDir(home.path()).filePath("short.bin");
    testing::writeBytes(home.path(), "short.bin", QByteArray(100, 0));
    // Replaces the text wherever it occurs within an argument, and changes the list in place.
    args.replaceInStrings(QStringLiteral("SHORT"), shortLibrary);
    const CtlRun run = RunCtl(QStringList{"--dry-run", "--home", home.path()} + args);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // No frame line may be printed before the refusal, not even a first one.
    QCOMPARE(run.out, QString());
}

// Tries sizes at the cap, one byte past it and far beyond, for text and for pictures. The size
// column is qint64 and the values must have just that type, hence the casts.
void CtlFramesTest::filesPastTheirCapAreNotRead_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");   // FILE: the file's path
    // The text has two places to fill, the cap in bytes and then the path.
    const QString tooLarge = ctl::kFileTooLargeText;
    QTest::newRow("text one byte past") << QStringList{"send", "scroll", "--file", "FILE"}
                                        << ctl::kMaxTextFileBytes + 1 << int(ctl::ExitRefused)
                                        << tooLarge.arg(8005).arg("FILE");
    // Read whole at the cap: the caption's own check refuses 8005 letters.
    QTest::newRow("text at the cap") << QStringList{"send", "scroll", "--file", "FILE"} << ctl::kMaxTextFileBytes
                                     << int(ctl::ExitRefused)
                                     << devlink::kErrorTitle + " " + captions::kScrollTooLongText + "2000"
               + captions::kScrollTooLongUnit;
    QTest::newRow("logo text of 1 MB") << QStringList{"logo", "--file=FILE"} << qint64(1024 * 1024)
                                       << int(ctl::ExitRefused) << tooLarge.arg(8005).arg("FILE");
    QTest::newRow("picture one byte past") << QStringList{"picture", "FILE"} << ctl::kMaxPictureFileBytes + 1
                                           << int(ctl::ExitRefused) << tooLarge.arg(16777216).arg("FILE");
    // At the cap the size check lets the file through, so the refusal comes from reading it as a
    // picture.
    QTest::newRow("picture at the cap, not a picture")
        << QStringList{"picture", "FILE"} << ctl::kMaxPictureFileBytes << int(ctl::ExitRefused)
        << pictures::kUnreadableText;
    QTest::newRow("slot picture of 400 MB") << QStringList{"slot", "2", "picture", "FILE"} << qint64(400) * 1024 * 1024
                                            << int(ctl::ExitRefused) << tooLarge.arg(16777216).arg("FILE");
#ifdef Q_OS_LINUX
    // It says it holds nothing (size -1: no file is made), and holds more
    // than a caption takes: at most one byte past the cap is read.
    QTest::newRow("a size that lies") << QStringList{"send", "static", "--file", "/proc/self/smaps"} << qint64(-1)
                                      << int(ctl::ExitRefused) << tooLarge.arg(8005).arg("/proc/self/smaps");
#endif
}

void CtlFramesTest::filesPastTheirCapAreNotRead()
{
    QFETCH(QStringList, args);
    QFETCH(qint64, size);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir home;
    const QString path = QDir(home.path()).filePath("file.bin");
    // With size -1 the row names an existing file itself, and nothing is made or replaced.
    // Otherwise up to twice the text cap, 16010 bytes, is written as letters, which covers the
    // rows with 8005 and 8006.
    if (size >= 0) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A short one is letters; a longer one sparse where the disk allows:
        // its bytes are never read.
        if (size <= 2 * ctl::kMaxTextFileBytes)
            QCOMPARE(file.write(QByteArray(size, 'a')), size);
        else
            QVERIFY(file.resize(size));
        // Closed before the run, so that the command finds the file at its full size.
        file.close();
        args.replaceInStrings(QStringLiteral("FILE"), path);
        // The expected message names the same path, which is not known until now.
        message.replace(QStringLiteral("FILE"), path);
    }
    const CtlRun run = RunCtl(QStringList{"--dry-run", "--home", home.path()} + args);
    // The whole error output is compared, so an extra line or a message printed twice fails too.
    QCOMPARE(run.err, message + "\n");
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QString());
}

// The last column says whether the command would wait for an answer from the device, which decides
// what the dry run has to print about replies.
void CtlFramesTest::maintenanceFrames_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("frames");
    QTest::addColumn<bool>("reply");   // the command waits for one
    QTest::newRow("caption information") << QStringList{"--to", "5", "info"} << "5A 5B 05 84 FE" << true;
    QTest::newRow("static glyph") << QStringList{"--to", "7", "glyph"} << "5A 5B 07 90 55 09" << true;
    QTest::newRow("address") << QStringList{"address", "5", "--yes"} << "5A 5B FF 11 00 05" << false;
    QTest::newRow("only deletion") << QStringList{"reset", "--delete", "--yes"} << "5A 5B FF 15 06 00" << false;
    // The device may be listening at any rate, so the same frame goes out eight times. The frames
    // are joined by spaces to match the hex of the whole output.
    QTest::newRow("baud at all eight rates")
        << QStringList{"reset", "--baud-to", "9600", "--yes"}
        << QStringList(8, "5A 5B FF 17 77 03").join(' ') << false;
    // Just the erase frame is expected, although the library has 208896 bytes: no answer comes, so
    // none of its data follows.
    QTest::newRow("erase; nothing answers a dry run") << QStringList{"font-library", "LIBRARY"}
                                                      << "5A 5B FF 90 00" << true;
}

void CtlFramesTest::maintenanceFrames()
{
    QFETCH(QStringList, args);
    QFETCH(QString, frames);
    QTemporaryDir home;
    const QString library = QDir(home.path()).filePath("font.bin");
    // Long enough to be accepted as a font library, unlike the 100 bytes in the refusals. It is
    // written for each row, whether or not LIBRARY occurs in it.
    testing::writeBytes(home.path(), "font.bin", QByteArray(208896, 0x5A));
    args.replaceInStrings(QStringLiteral("LIBRARY"), library);
    const CtlRun run = RunCtl(QStringList{"--dry-run", "--home", home.path()} + args);
    QCOMPARE(run.status, int(ctl::ExitOk));
    const QString hex = QString::fromLatin1(DryRunBytes(run.out).toHex(' ').toUpper());
    QCOMPARE(hex, frames);
    // No "操作完成" and no reply error: a dry run says once that it gets no
    // replies, after what it had to say before it waited.
    QFETCH(bool, reply);
    // These three would claim a success or a fault of a device that was not there to cause either.
    QVERIFY2(!run.err.contains(QStringLiteral("操作完成")), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("返回错误")), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("不存在或没连接")), qPrintable(run.err));
    // The notice must come last, but other lines may stand before it. A command that waits for
    // nothing must not print it at all.
    if (reply)
        QVERIFY2(run.err.endsWith(ctl::kDryRunNoRepliesText + QLatin1Char('\n')), qPrintable(run.err));
    else
        QVERIFY2(!run.err.contains(ctl::kDryRunNoRepliesText), qPrintable(run.err));
    // These two have nothing to say before they wait, so the notice must be the whole output.
    if (args.contains(QStringLiteral("info")) || args.contains(QStringLiteral("glyph")))
        QCOMPARE(run.err, ctl::kDryRunNoRepliesText + QLatin1Char('\n'));
}

// A command that would ask for confirmation is refused without --yes, even in a dry run. The error
// output then starts with the hint about --yes, followed by the warning the question would have
// shown.
void CtlFramesTest::questionNeedsYes()
{
    QTemporaryDir home;
    const CtlRun run = RunCtl({"--dry-run", "--home", home.path(), "baud", "9600"});
    QCOMPARE(run.status, int(ctl::ExitRefused));
    QVERIFY(run.err.startsWith(ctl::kNeedsYesText + QLatin1Char('\n') + devices::kBaudChangeWarningText));
    QCOMPARE(run.out, QString());
    // Nothing stored either.
    QVERIFY(!QFile::exists(QDir(home.path()).filePath("savefiles/BTL.TXT")));
}

// One query goes out per address, 02 and then 03, so silence from the first does not end the scan.
// The notice about replies must still appear once, not once per address.
void CtlFramesTest::scanOfflineDryRun()
{
    QTemporaryDir home;
    const CtlRun run = RunCtl({"--dry-run", "--home", home.path(), "scan", "2-3"});
    QCOMPARE(run.status, int(ctl::ExitOk));
    QCOMPARE(QString::fromLatin1(DryRunBytes(run.out).toHex(' ').toUpper()),
             QStringLiteral("5A 5B 02 16 01 02 5A 5B 03 16 01 02"));
    QCOMPARE(run.err, ctl::kDryRunNoRepliesText + QLatin1Char('\n'));
}

// The one run without --dry-run, so the port is really looked up. The path must not exist on the
// machine; the fault has its own exit status, apart from wrong usage and refused input.
void CtlFramesTest::missingPort()
{
    QTemporaryDir home;
    const CtlRun run = RunCtl({"--home", home.path(), "--port", "/dev/captionctl-no-such-port", "restart"});
    QCOMPARE(run.status, int(ctl::ExitPortFault));
    QVERIFY2(run.err.contains(QStringLiteral("该串口不存在！")), qPrintable(run.err));
    QCOMPARE(run.out, QString());
}

// Fonts and painting need a GUI application object, so unlike the test of the arguments this one
// needs a Qt platform plugin to run.
QTEST_MAIN(CtlFramesTest)
#include "test_ctl_frames.moc"
