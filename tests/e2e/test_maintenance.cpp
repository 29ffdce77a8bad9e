// The device maintenance operations through the program's real link and
// clock against captionsim on a pseudo-terminal: both channels read back at
// 9600, the caption information and the static caption of a device that was
// sent them first, the factory reset, the address writing and the font
// library.

#include "support/fakes.h"
#include "support/sim_process.h"

#include "devices/address_writing.h"
#include "devices/caption_info.h"
#include "devices/factory_reset.h"
#include "devices/font_library.h"
#include "devices/readback.h"
#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "operation/operation_context.h"
#include "platform/clock.h"
#include "settings/settings_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using testing::hex;

namespace {

// The program's side of the line on captionsim's pseudo-terminal.
struct Program {
    // The path callback ignores the port number it is given and returns the pseudo-terminal, so
    // the link reaches the simulator whatever number is set. The link is built from factory and
    // clock, which must therefore be declared above it: members are initialised in declaration
    // order, not in the order of this list.
    explicit Program(const QString &pty) : link(factory, clock, [pty](int) { return pty; })
    {
        link.setPortNumber(1);
    }

    // Sends a frame as the caption panels do, to set the device up.
    void send(const QByteArray &frame)
    {
        // QCOMPARE returns from the function it stands in. A failure here marks the test as failed
        // and leaves send(), but the test function that called it carries on.
        QCOMPARE(link.OpenPortIfClosed(), 0);
        QCOMPARE(devlink::WriteBlocks(link, frame), 0);
        // Closed again, so that the operation under test starts from a closed link and has to open
        // it itself.
        QCOMPARE(link.ClosePort(), 0);
    }

    // Reads a file the operation left in the settings folder. A file that cannot be opened yields
    // "<missing>", so a failed comparison tells it apart from an empty one.
    QString file(const QString &name) const
    {
        QFile f(QDir(settings.folder()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QStringLiteral("<missing>");
    }

    platform::SystemClock clock;
    devlink::SystemPortFactory factory{&clock};
    devlink::DeviceLink link;
    testing::ScriptedDialogs dialogs;
    testing::RecordingPrompts prompts{clock};
    QTemporaryDir dir;
    // Lives under the temporary directory, so dir has to be declared first. Destruction runs the
    // other way round, and the folder goes away after the store.
    settings::SettingsStore settings{QDir(dir.path()).filePath(QStringLiteral("savefiles"))};
    operation::OperationContext ctx{link, clock, dialogs, settings, prompts};
};

// Picks the "frame" lines whose "cmd" is exactly this text, so the code has to be spelled as the
// simulator prints it, such as "0x84". A line without "cmd" gives an empty string and is left out.
QList<QJsonObject> framesWithCode(const QList<QJsonObject> &lines, const QString &code)
{
    QList<QJsonObject> out;
    for (const QJsonObject &f : testing::SimLinesOfType(lines, "frame"))
        if (f.value("cmd").toString() == code)
            out << f;
    return out;
}

} // namespace

// Each slot starts its own simulator and its own Program, so no device state, baud rate or
// settings file carries over from one test to the next.
class MaintenanceE2eTest : public QObject {
    Q_OBJECT
private slots:
    void readbackAt9600();
    void captionInformation();
    void staticGlyph();
    void factoryReset();
    void addressWriting();
    void fontLibrary();
};

void MaintenanceE2eTest::readbackAt9600()
{
    testing::SimProcess sim({"-a", "8:0", "-a", "9:1", "--baud-code", "3", "--version-byte", "34"});
    QVERIFY(sim.ok());
    Program p(sim.pty());
    p.dialogs.answers = {true};
    QList<int> tried;
    // The callback notes each attempt as channel * 10 + index, so 13 is the second channel at
    // index 3. The devices listen at code 3, which makes the last of the four attempts the one
    // that is answered.
    const devices::ReadbackResult result = devices::ParameterReadback(p.ctx, false, [&](int c, int i) {
        tried << c * 10 + i;
        return true;
    });
    QCOMPARE(result.report,
             QStringLiteral("第1路：路成功读出!    版本号V034、  波特率9600 BPS、  地址码8 (十进制)\r\n"
                            "第2路：路成功读出!    版本号V034、  波特率9600 BPS、  地址码9 (十进制)\r\n"));
    // The second channel starts again at index 0 although the first has already answered at 3.
    QCOMPARE(tried, (QList<int>{0, 1, 2, 3, 10, 11, 12, 13}));
    // Both channels answered, with 8 and 9, and the box receives the address of the second.
    QCOMPARE(result.addressBoxText, std::optional<QString>(QStringLiteral("9")));
    QCOMPARE(p.link.baudRate(), 9600);
    QCOMPARE(p.file(QStringLiteral("BTL.TXT")), QStringLiteral("3"));
    QVERIFY(!p.link.isOpen());

    const QList<QJsonObject> lines = sim.finish();
    const QList<QJsonObject> frames = testing::SimLinesOfType(lines, "frame");
    QCOMPARE(frames.size(), 4);   // what was sent at 9600: two questions per channel
    // The fourth byte tells the two questions apart, 12 and then 10. The fifth is the channel, 00
    // in the first pair and 01 in the second.
    QCOMPARE(frames[0].value("header").toString(), QStringLiteral("5A5BFF120000"));
    QCOMPARE(frames[1].value("header").toString(), QStringLiteral("5A5BFF100002"));
    QCOMPARE(frames[2].value("header").toString(), QStringLiteral("5A5BFF120100"));
    QCOMPARE(frames[3].value("header").toString(), QStringLiteral("5A5BFF100102"));
}

void MaintenanceE2eTest::captionInformation()
{
    testing::SimProcess sim({"-a", "5"});
    QVERIFY(sim.ok());
    Program p(sim.pty());
    devlink::Destination all;
    const QByteArray codes = hex("B0 A1 B0 A2");
    // The 4 is the length of codes in bytes, two characters of two bytes each, and has to change
    // with it. The report below counts characters and so says 2.
    p.send(devlink::ScrollTextHeader(all, devlink::kScrollRefresh) + devlink::ScrollTextSizeBlock(1, 4) + codes);

    const devices::CaptionInfoResult result = devices::ReadCaptionInfo(p.ctx, QStringLiteral("5"));
    QVERIFY(p.dialogs.messages.isEmpty());
    QVERIFY(result.shown);
    // The text is compared as a whole, including lines for things the test never sent: the static
    // caption is 0 x 0 because none was sent. Changed starting values in the simulator would show
    // up here too.
    QCOMPARE(result.window.text,
             QStringLiteral("          以下是地址码为 5 的字幕信息\r\n\r\n"
                            "滚动字体尺寸：小号\r\n滚动信息：啊阿"
                            "\r\n滚动字符总数：2\r\n"
                            "\r\n滚动次数：不停滚动\r\n"
                            "滚动间歇时间：30秒，但由于滚动次数设置了不停滚动，所以间歇功能无效\r\n"
                            "滚动垂直位置：555\r\n"
                            "字符亮度：较暗\r\n"
                            "滚动背景条效果： 黑背景覆盖\r\n"
                            "滚动背景条上端高度：10\r\n"
                            "滚动背景条下端高度：25\r\n"
                            "字幕显示项：全部显示\r\n"
                            "滚动速度：11\r\n"
                            "滚动条水平偏移：0\r\n\r\n"
                            "开机显示静止信息时间：保持显示\r\n\r\n"
                            "静止信息尺寸（像素）：0 x 0\r\n"
                            "静止信息水平偏移：0\r\n"
                            "静止信息垂直位置：150\r\n"
                            "静止信息背景效果： 无背景全透明\r\n"));
    QVERIFY(!p.link.isOpen());
    const QList<QJsonObject> lines = sim.finish();
    // One such frame in the whole run means the reading did not have to ask again.
    QCOMPARE(framesWithCode(lines, QStringLiteral("0x84")).size(), 1);
}

void MaintenanceE2eTest::staticGlyph()
{
    testing::SimProcess sim({"-a", "6"});
    QVERIFY(sim.ok());
    Program p(sim.pty());
    devlink::Destination all;
    devlink::StaticTextOptions options;
    options.fontCode = 1;
    // The FF between the two characters comes back as a line break in the text read below. It
    // counts towards the size in the header, which is 5 here.
    const QByteArray codes = hex("B0 A1 FF B0 A2");
    p.send(devlink::StaticTextHeader(all, options, quint16(codes.size())) + codes);

    // Success and failure both come back as text that names the address, so the whole string is
    // compared in either case.
    QCOMPARE(devices::Get_JzZm(p.ctx, 6),
             QStringLiteral("(地址码 6 的设备)  字幕为32x32点阵,信息内容是：\r\n\r\n啊\r\n阿"));
    // Nobody at 7.
    QCOMPARE(devices::Get_JzZm(p.ctx, 7), QStringLiteral("(地址码 7 的设备)  通信错误！"));
    QVERIFY(!p.link.isOpen());
}

void MaintenanceE2eTest::factoryReset()
{
    testing::SimProcess sim({"-a", "1", "--baud-code", "0"});
    QVERIFY(sim.ok());
    Program p(sim.pty());
    p.dialogs.answers = {true};
    // The 3 is the new baud code. It returns as the last byte of the 177703 frames, as the content
    // of BTL.TXT and as the 9600 of the link.
    const devices::FactoryResetResult result = devices::FactoryReset(p.ctx, {true, true, 3});
    QVERIFY(result.done);
    QCOMPARE(p.link.baudRate(), 9600);
    QCOMPARE(p.file(QStringLiteral("BTL.TXT")), QStringLiteral("3"));
    const QList<QJsonObject> lines = sim.finish();
    // Heard at 1200, where it listened, again at 9600, where it listens
    // since, then the deletion at 9600.
    const QList<QJsonObject> frames = testing::SimLinesOfType(lines, "frame");
    QCOMPARE(frames.size(), 3);
    QCOMPARE(frames[0].value("header").toString(), QStringLiteral("5A5BFF177703"));
    QCOMPARE(frames[0].value("baud").toInt(), 1200);
    QCOMPARE(frames[1].value("header").toString(), QStringLiteral("5A5BFF177703"));
    QCOMPARE(frames[1].value("baud").toInt(), 9600);
    QCOMPARE(frames[2].value("header").toString(), QStringLiteral("5A5BFF150600"));
    QCOMPARE(frames[2].value("baud").toInt(), 9600);
    QCOMPARE(testing::SimFinalState(lines).value("baud").toInt(), 9600);
}

void MaintenanceE2eTest::addressWriting()
{
    testing::SimProcess sim({"-a", "7:2"});
    QVERIFY(sim.ok());
    Program p(sim.pty());
    p.dialogs.answers = {true};
    const devices::AddressWriteResult result = devices::WriteDeviceAddress(p.ctx, QStringLiteral("5"));
    QVERIFY(result.written);
    QCOMPARE(result.addressBoxText, std::optional<QString>(QStringLiteral("5")));
    const QList<QJsonObject> lines = sim.finish();
    // value(0) gives an empty object when no frame was heard, so the test then fails on the
    // comparison instead of reading past the end of the list.
    QCOMPARE(testing::SimLinesOfType(lines, "frame").value(0).value("header").toString(), QStringLiteral("5A5BFF110005"));
    // The simulator's state holds 22 although the frame carries 05 and the box shows 5. The two
    // numbers are not interchangeable when the test address is changed.
    QCOMPARE(testing::SimFinalState(lines).value("address").toInt(), 22);
}

void MaintenanceE2eTest::fontLibrary()
{
    // Three devices on the line, each acknowledging the erase and every
    // block; a 16x16 GB2312 font file, longer than the library.
    testing::SimProcess sim({"-a", "1", "-a", "2", "-a", "3", "--erase-ms", "300"});
    QVERIFY(sim.ok());
    Program p(sim.pty());
    QByteArray file(267616, '\0');
    // The pattern does not line up with the blocks: 4096 % 253 is 48, so the second block starts
    // with 48 where the first starts with 0. Swapped or repeated blocks would therefore change the
    // SHA-1 checked at the end.
    for (int i = 0; i < file.size(); ++i)
        file[i] = char(i % 253);
    const QString path = QDir(p.dir.path()).filePath(QStringLiteral("HZK.bin"));
    {
        // The inner scope closes the file, which writes out buffered data before the operations
        // read it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    // Two choices of the same file, one for the erase and one for the download, as the message
    // after the erase asks of the user.
    p.dialogs.files = {path, path};
    const devices::FontResult erased = devices::EraseFontLibrary(p.ctx);
    QCOMPARE(erased.outcome, devices::FontOutcome::Done);
    QCOMPARE(erased.acknowledgements, 3);
    QVERIFY(!p.link.isOpen());
    // Starts at -1 so that a callback that was never called cannot pass for block 0.
    int last = -1;
    QString lastText;
    const devices::FontResult result = devices::DownloadFontBlocks(p.ctx, [&](const devices::FontProgressState &s) {
        last = s.block;
        lastText = s.text;
        return true;
    });
    QCOMPARE(result.outcome, devices::FontOutcome::Done);
    QCOMPARE(result.acknowledgements, 3);
    QCOMPARE(result.mostAcknowledgements, 3);
    // Blocks count from 0 here, while the progress text counts from 1 and calls the same block
    // 第51块. Its second line gives the answers to the block before.
    QCOMPARE(last, 50);
    // 51 blocks of 4096 bytes are 208896, and 267616 - 208896 leaves the 58720 bytes that are not
    // sent.
    QCOMPARE(lastText, QStringLiteral("正在下载字库：第51块，共51块…\n第50块收到3个应答\n"
                                      "文件共267616字节，只发送前51块（208896字节），其余58720字节不发送"));
    QCOMPARE(p.dialogs.texts(),
             (QStringList{QStringLiteral("字库擦除完成，收到3个应答。\n"
                                         "请现在进行第二步：点第二个“下载字库”，选择同一个字库文件，把字库下载到设备。"),
                          QStringLiteral("下载完成")}));
    const QList<QJsonObject> lines = sim.finish();
    QCOMPARE(framesWithCode(lines, QStringLiteral("0x90")).size(), 1);
    // Three devices heard every block, yet 51 frames are listed and not 153: the log has one line
    // per frame on the line, not per listener.
    QCOMPARE(framesWithCode(lines, QStringLiteral("0x91")).size(), 51);
    // Only the front of the file is hashed, since the devices never receive the rest.
    const QString sha1 = QString::fromLatin1(
        QCryptographicHash::hash(file.left(devices::kFontLibraryBytes), QCryptographicHash::Sha1).toHex());
    for (int device = 0; device < 3; ++device) {
        const QJsonObject state = testing::SimFinalState(lines, device);
        QCOMPARE(state.value("address").toInt(), device + 1);
        QCOMPARE(state.value("fontErased").toBool(), true);
        QCOMPARE(state.value("fontBlocks").toInt(), 51);
        QCOMPARE(state.value("fontLibrarySha1").toString(), sha1);
    }
}

// The class is declared in a .cpp file, so its moc output has to be included below, after the
// declaration.
QTEST_MAIN(MaintenanceE2eTest)
#include "test_maintenance.moc"
