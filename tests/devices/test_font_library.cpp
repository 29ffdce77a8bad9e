// "下载字库" against virtual devices in the same process: erase and its
// acknowledgement, all 51 blocks acknowledged, a device that falls silent at
// block 7, short files refused before anything is sent and long ones sent up
// to the library's size, the dialog cancelled, the operator stopping, and
// three devices on one line acknowledging together.

#include "support/sim_line.h"

#include "devices/font_library.h"
#include "link/command_frame.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using testing::hex;
using testing::SimLine;

namespace {

// By default a device that works: -1 matches no block number, so it acknowledges every block. Its
// erase takes 30 s of simulated time, well inside the 58.55 s that the program waits.
sim::DeviceConfig device(int stopAckAtBlock = -1, bool silent = false)
{
    sim::DeviceConfig d;
    d.address = 1;
    d.eraseMs = 30000;
    d.faults.stopAckAtBlock = stopAckAtBlock;
    d.faults.silent = silent;
    return d;
}

// Device n (address n + 1) of several on one line.
sim::DeviceConfig onLine(int n, int eraseMs, bool wrong = false)
{
    // Several such devices hear the same frame and each answers for itself, so one command can
    // bring in several bytes. With wrongValue set, the answer is 56 instead of 55.
    sim::DeviceConfig d;
    d.address = quint8(n + 1);
    d.eraseMs = eraseMs;
    d.faults.wrongValue = wrong;
    return d;
}

// The erase answers are 10 and 20 ms apart, inside the 50 ms guard, so one wait collects all
// three. The default -1 equals none of the indexes and leaves every device answering correctly.
QList<sim::DeviceConfig> threeDevices(int wrongOne = -1)
{
    return {onLine(0, 20000, wrongOne == 0), onLine(1, 20010, wrongOne == 1), onLine(2, 20030, wrongOne == 2)};
}

// A library whose every block tells its number and place.
QByteArray library(qsizetype size = devices::kFontLibraryBytes)
{
    // Each block starts with a different part of the pattern, so swapped, repeated or shifted
    // blocks show up in a comparison. Byte 0 is 0; byte 4096 is 5 + 4096 % 251 = 5 + 80 = 85; byte
    // 8192 is 10 + 160 = 170. Sums above 255 keep their low eight bits.
    QByteArray out(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i / 4096) * 5 + i % 251);
    return out;
}

// The name is fixed, so a second call with the same directory replaces the first file. The file is
// closed when f goes out of scope, which flushes the bytes before the code under test opens the
// path.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = QDir(dir.path()).filePath(QStringLiteral("font.bin"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The block headers the device heard, as their block numbers.
QList<int> blockHeaders(const SimLine &line)
{
    // Events without a decoded frame are skipped, so the 64-byte pieces of a block do not count.
    // Byte 4 follows 5A 5B FF and the command: 5A 5B FF 91 32 gives 50. A block sent twice would
    // appear twice, which lets the tests rule out repeats.
    QList<int> out;
    for (const sim::LineEvent &e : line.ports.record().frames())
        if (e.frame && e.frame->code == devlink::CmdFontBlock)
            out << e.frame->at(4);
    return out;
}

} // namespace

// Erasing and downloading are separate operations, each with its own file choice, port opening and
// closing message, and most tests drive just one of them on a fresh SimLine. Time is simulated, so
// waits of up to a minute cost nothing real.
class FontLibraryTest : public QObject {
    Q_OBJECT
private slots:
    void eraseAcknowledged();
    void eraseUnanswered();
    void allBlocksAcknowledged();
    void silentFromBlockSeven();
    void wrongSizeRefused_data();
    void wrongSizeRefused();
    void dialogCancelled();
    void missingFile();
    void operatorStops();
    void portVanishesAtBlockTwo();
    void threeDevicesErase_data();
    void threeDevicesErase();
    void eraseProgress();
    void operatorStopsTheErase();
    void threeDevicesBlocks();
    void aDeviceFallsSilentAmongThree();
    void wrongByteAmongAcknowledgements_data();
    void wrongByteAmongAcknowledgements();
    void longFileSendsTheFirst51Blocks();
};

void FontLibraryTest::eraseAcknowledged()
{
    SimLine line({device()});
    const QString path = writeFile(line.dir, library());
    line.dialogs.files = {path};
    // The progress callback is optional; without one the wait simply runs to its end.
    const devices::FontResult result = devices::EraseFontLibrary(line.ctx);
    QCOMPARE(result.outcome, devices::FontOutcome::Done);
    // The chosen path comes back with the result, also when the file is then refused.
    QCOMPARE(result.chosenPath, path);
    QCOMPARE(line.writes(), QStringList{"115200 5A 5B FF 90 00"});
    QVERIFY(line.device(0).state().fontErased);
    QCOMPARE(result.acknowledgements, 1);
    // The operator is told to go on with the second step.
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("ok"));
    QCOMPARE(line.dialogs.messages[0].text,
             QStringLiteral("字库擦除完成，收到1个应答。\n"
                            "请现在进行第二步：点第二个“下载字库”，选择同一个字库文件，把字库下载到设备。"));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Information);
    // Closed after the erase: nothing is left open between the steps.
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::eraseUnanswered()
{
    // The device is silent, so the wait runs to its limit instead of ending on an answer.
    SimLine line({device(-1, true)});
    line.dialogs.files = {writeFile(line.dir, library())};
    const qint64 start = line.clock.nowMs();
    const devices::FontResult result = devices::EraseFontLibrary(line.ctx);
    QCOMPARE(result.outcome, devices::FontOutcome::NoAcknowledgement);
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("错误"));
    QCOMPARE(line.dialogs.messages[0].text, QStringLiteral("返回错误1"));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Error);
    // The clock is the simulated one. The elapsed time must exceed the 58550 ms limit, which shows
    // that the program did not give up early.
    QVERIFY(line.clock.nowMs() - start > 58550);
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::allBlocksAcknowledged()
{
    SimLine line({device()});
    const QByteArray bytes = library();
    line.dialogs.files = {writeFile(line.dir, bytes)};
    QList<int> progress;
    QStringList texts;
    const devices::FontResult result = devices::DownloadFontBlocks(line.ctx, [&](const devices::FontProgressState &s) {
        progress << s.block;
        texts << s.text;
        // The return value tells the download whether to go on. It is true as long as the block
        // total is right, so a wrong total would stop the download and fail the outcome check.
        return s.blocks == 51;
    });
    QCOMPARE(result.outcome, devices::FontOutcome::Done);
    QList<int> all;
    for (int k = 0; k < 51; ++k)
        all << k;
    QCOMPARE(progress, all);
    // Block numbers count from 0 inside the program and from 1 in the text: the last number, 50,
    // is shown as block 51.
    QCOMPARE(devices::FontProgressText(progress.last(), 51), QStringLiteral("正在下载字库：第51块，共51块…"));
    QCOMPARE(texts.first(), QStringLiteral("正在下载字库：第1块，共51块…"));
    // The callback runs before its block is sent, so the second line reports the block before it.
    // That is why the first text has no such line.
    QCOMPARE(texts.last(), QStringLiteral("正在下载字库：第51块，共51块…\n第50块收到1个应答"));
    QCOMPARE(result.acknowledgements, 1);
    QCOMPARE(result.mostAcknowledgements, 1);
    QCOMPARE(result.bytesNotSent, 0);
    QCOMPARE(blockHeaders(line), all);
    // Each header alone, then its block in 64 writes of 64 bytes.
    const sim::LineRecord &r = line.ports.record();
    // 65 writes per block, one header and 64 pieces, make 3315 in all. The header of block k is
    // therefore write 65 * k, and 32 in the last one is hexadecimal for 50.
    QCOMPARE(r.writes.size(), 51 * 65);
    QCOMPARE(r.writes.at(0), hex("5A 5B FF 91 00"));
    QCOMPARE(r.writes.at(65 * 50), hex("5A 5B FF 91 32"));
    // Puts the last block together again from writes 3251 to 3314. It must equal the file from
    // byte 204800 to its end, which is 4096 bytes.
    QByteArray block50;
    for (int i = 1; i <= 64; ++i) {
        QCOMPARE(r.writes.at(65 * 50 + i).size(), 64);
        block50 += r.writes.at(65 * 50 + i);
    }
    QCOMPARE(block50, bytes.mid(50 * 4096));
    QCOMPARE(line.device(0).state().fontLibrary, bytes);
    QCOMPARE(line.device(0).state().fontBlocksStored, 51);
    // One pause of 20 ms for each block.
    QCOMPARE(line.clock.pauses.count(20), 51);
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("ok"));
    QCOMPARE(line.dialogs.messages[0].text, QStringLiteral("下载完成"));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Information);
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::silentFromBlockSeven()
{
    // Blocks 0 to 6 are acknowledged; the header of block 7 goes out and nothing comes back.
    SimLine line({device(7)});
    line.dialogs.files = {writeFile(line.dir, library())};
    const devices::FontResult result = devices::DownloadFontBlocks(line.ctx);
    QCOMPARE(result.outcome, devices::FontOutcome::NoAcknowledgement);
    QCOMPARE(result.failedBlock, 7);
    // Block 7 appears once and last: a missing acknowledgement ends the download without a second
    // try.
    QCOMPARE(blockHeaders(line), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("错误"));
    // This message gives the number counted from 0, unlike the progress text, which would call the
    // same block 8.
    QCOMPARE(line.dialogs.messages[0].text, QStringLiteral("返回错误2  7"));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QVERIFY(!line.link.isOpen());
}

// Sizes are in bytes, and the flag chooses the operation. The limit is 51 * 4096 = 208896, so the
// first two rows sit just below it. Both operations have to refuse, because an erase followed by a
// refused download would leave the devices without a library.
void FontLibraryTest::wrongSizeRefused_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("erase");
    QTest::newRow("one byte short, blocks") << devices::kFontLibraryBytes - 1 << false;
    QTest::newRow("one byte short, erase") << devices::kFontLibraryBytes - 1 << true;
    QTest::newRow("one block, blocks") << 4096 << false;
    QTest::newRow("empty, erase") << 0 << true;
}

void FontLibraryTest::wrongSizeRefused()
{
    QFETCH(int, size);
    QFETCH(bool, erase);
    SimLine line({device()});
    const QString path = writeFile(line.dir, library(size));
    line.dialogs.files = {path};
    const devices::FontResult result = erase ? devices::EraseFontLibrary(line.ctx) : devices::DownloadFontBlocks(line.ctx);
    QCOMPARE(result.outcome, devices::FontOutcome::NotSent);
    // A refused file still reports its path, unlike a cancelled dialog, which leaves it empty.
    QCOMPARE(result.chosenPath, path);
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("错误"));
    QCOMPARE(line.dialogs.messages[0].text,
             QStringLiteral("字库文件太小：至少应为208896字节（51块，每块4096字节），所选文件为%1字节。"
                            "这个文件不能下载，没有发送任何数据。")
                 .arg(size));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Error);
    // The size is checked before a port is created, which bears out the message's claim that
    // nothing was sent.
    QVERIFY(line.ports.created.isEmpty());
    QVERIFY(line.writes().isEmpty());
}

void FontLibraryTest::dialogCancelled()
{
    // With no file prepared, the dialog answers as if cancelled. That ends the operation quietly,
    // with no message and an empty path.
    SimLine line({device()});
    const devices::FontResult result = devices::DownloadFontBlocks(line.ctx);
    QCOMPARE(result.outcome, devices::FontOutcome::NotSent);
    QVERIFY(result.chosenPath.isEmpty());
    QVERIFY(line.dialogs.messages.isEmpty());
    QVERIFY(line.ports.created.isEmpty());
}

void FontLibraryTest::missingFile()
{
    SimLine line({device()});
    // The path is chosen but no file is ever written there. The operation shows no message of its
    // own; only the outcome NotSent together with a filled chosenPath tells this case from a
    // cancelled dialog.
    const QString path = QDir(line.dir.path()).filePath(QStringLiteral("gone.bin"));
    line.dialogs.files = {path};
    const devices::FontResult result = devices::EraseFontLibrary(line.ctx);
    QCOMPARE(result.outcome, devices::FontOutcome::NotSent);
    QCOMPARE(result.chosenPath, path);
    QVERIFY(line.dialogs.messages.isEmpty());
    QVERIFY(line.ports.created.isEmpty());
}

void FontLibraryTest::operatorStops()
{
    SimLine line({device()});
    line.dialogs.files = {writeFile(line.dir, library())};
    const devices::FontResult result =
        devices::DownloadFontBlocks(line.ctx, [](const devices::FontProgressState &s) { return s.block < 3; });
    // The callback refuses block 3 before its header is sent. So failedBlock is 3, the line has
    // seen blocks 0, 1 and 2, and the message speaks of three blocks downloaded.
    QCOMPARE(result.outcome, devices::FontOutcome::Stopped);
    QCOMPARE(result.failedBlock, 3);
    QCOMPARE(blockHeaders(line), (QList<int>{0, 1, 2}));
    QCOMPARE(line.device(0).state().fontBlocksStored, 3);
    // The devices hold a part of the new library: the operator must know.
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("下载字库"));
    QCOMPARE(line.dialogs.messages[0].text,
             QStringLiteral("已停止下载（已下载3块，共51块）。设备中的字库现在不完整，必须重新下载字库：先擦除，再下载。"));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Warning);
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::portVanishesAtBlockTwo()
{
    SimLine line({device()});
    line.dialogs.files = {writeFile(line.dir, library())};
    // Blocks 0 and 1 take 65 writes each; the header of block 2 fails.
    line.ports.setup = [](sim::InProcessPort &port) { port.vanishAfterWrites(130); };
    const devices::FontResult result = devices::DownloadFontBlocks(line.ctx);
    // A lost port has an outcome of its own, so that it is not taken for a device that fails to
    // answer.
    QCOMPARE(result.outcome, devices::FontOutcome::PortFault);
    QCOMPARE(result.failedBlock, 2);
    QCOMPARE(blockHeaders(line), (QList<int>{0, 1}));
    // Only the fault: neither "返回错误2" nor "下载完成".
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("警告！"));
    QCOMPARE(line.dialogs.messages[0].text, line.link.faultText(platform::FaultDisconnected));
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::threeDevicesErase_data()
{
    QTest::addColumn<QList<int>>("eraseMs");
    QTest::addColumn<int>("acknowledgements");
    QTest::addColumn<int>("waitedMs");
    // The wait ends 50 ms after the last 55 that came within 50 ms of the
    // one before; the first comes 2 ms before eraseMs into the wait (the
    // block writer's pause after the frame).
    QTest::newRow("together") << QList<int>{20000, 20000, 20000} << 3 << 20048;
    // Each 55 starts the guard anew. The third comes 80 ms after the first but only 40 ms after
    // the second, so it still counts: 20080 - 2 + 50 = 20128.
    QTest::newRow("each within the guard") << QList<int>{20000, 20040, 20080} << 3 << 20128;
    // The third answer is 960 ms behind the second. The wait ends at 20040 - 2 + 50 = 20088 with
    // two acknowledgements, which is still a success.
    QTest::newRow("the last one after the guard") << QList<int>{20000, 20040, 21000} << 2 << 20088;
}

void FontLibraryTest::threeDevicesErase()
{
    QFETCH(QList<int>, eraseMs);
    QFETCH(int, acknowledgements);
    QFETCH(int, waitedMs);
    SimLine line({onLine(0, eraseMs[0]), onLine(1, eraseMs[1]), onLine(2, eraseMs[2])});
    line.dialogs.files = {writeFile(line.dir, library())};
    // The first callback marks the start of the wait and the latest one its end, so the length is
    // measured without the time spent opening the port and sending the frame.
    qint64 waitStart = -1;
    qint64 lastCall = -1;
    QString lastText;
    QSet<int> blocks;
    const devices::FontResult result = devices::EraseFontLibrary(line.ctx, [&](const devices::FontProgressState &s) {
        if (waitStart < 0)
            waitStart = line.clock.nowMs();
        lastCall = line.clock.nowMs();
        blocks << s.block;
        lastText = s.text;
        return true;
    });
    // While erasing there is no block to name, and -1 is passed in its place.
    QCOMPARE(blocks, QSet<int>{-1});
    QCOMPARE(result.outcome, devices::FontOutcome::Done);
    QCOMPARE(result.acknowledgements, acknowledgements);
    // One erase for all, every device erased.
    QCOMPARE(line.writes(), QStringList{"115200 5A 5B FF 90 00"});
    for (int i = 0; i < 3; ++i)
        QVERIFY(line.device(i).state().fontErased);
    // Not the 58.55 s limit: the wait ends once the line is quiet (asked
    // last a millisecond before).
    QCOMPARE(lastCall + 1 - waitStart, waitedMs);
    // The text shows whole seconds, cut off and not rounded. The last call falls between 20047 and
    // 20127 ms in the three rows, so each of them reads 20.
    QCOMPARE(lastText, QStringLiteral("正在擦除设备中的字库，最长等待58秒…\n已等待20秒，收到%1个应答").arg(acknowledgements));
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("ok"));
    QCOMPARE(line.dialogs.messages[0].text,
             QStringLiteral("字库擦除完成，收到%1个应答。\n"
                            "请现在进行第二步：点第二个“下载字库”，选择同一个字库文件，把字库下载到设备。")
                 .arg(acknowledgements));
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::eraseProgress()
{
    // The progress window follows the whole wait, second by second.
    SimLine line({device()});
    line.dialogs.files = {writeFile(line.dir, library())};
    QStringList texts;
    const devices::FontResult result = devices::EraseFontLibrary(line.ctx, [&](const devices::FontProgressState &s) {
        // The callback comes far more often than the text changes, so only texts that differ from
        // the one before are kept.
        if (texts.isEmpty() || texts.last() != s.text)
            texts << s.text;
        return true;
    });
    QCOMPARE(result.outcome, devices::FontOutcome::Done);
    QStringList expected;
    // Seconds 0 to 29 pass with no answer. The 55 arrives 29998 ms into the wait, which changes
    // the count while the text still says 29. The guard then carries the wait past 30000 ms, so
    // second 30 appears as well.
    for (int second = 0; second < 30; ++second)
        expected << QStringLiteral("正在擦除设备中的字库，最长等待58秒…\n已等待%1秒，收到0个应答").arg(second);
    expected << QStringLiteral("正在擦除设备中的字库，最长等待58秒…\n已等待29秒，收到1个应答");
    expected << QStringLiteral("正在擦除设备中的字库，最长等待58秒…\n已等待30秒，收到1个应答");
    QCOMPARE(texts, expected);
}

void FontLibraryTest::operatorStopsTheErase()
{
    // A silent device keeps the wait open, so the callback's refusal at 5000 ms is what ends it,
    // and the outcome is Stopped and not NoAcknowledgement.
    SimLine line({device(-1, true)});
    line.dialogs.files = {writeFile(line.dir, library())};
    const devices::FontResult result = devices::EraseFontLibrary(
        line.ctx, [](const devices::FontProgressState &s) { return s.waitedMs < 5000; });
    QCOMPARE(result.outcome, devices::FontOutcome::Stopped);
    // The erase frame is already out when the operator stops, and no further frame is sent to call
    // it back. Hence the message warns that the device may still be erasing.
    QCOMPARE(line.writes(), QStringList{"115200 5A 5B FF 90 00"});
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("下载字库"));
    QCOMPARE(line.dialogs.messages[0].text,
             QStringLiteral("已停止等待擦除应答。设备可能仍在擦除字库，字库现在不完整，请重新擦除，等擦除完成后再下载字库。"));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Warning);
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::threeDevicesBlocks()
{
    SimLine line(threeDevices());
    const QByteArray bytes = library();
    line.dialogs.files = {writeFile(line.dir, bytes)};
    QStringList texts;
    const devices::FontResult result = devices::DownloadFontBlocks(line.ctx, [&](const devices::FontProgressState &s) {
        texts << s.text;
        return true;
    });
    QCOMPARE(result.outcome, devices::FontOutcome::Done);
    // The first number is the count for the last block, the second the highest count seen for a
    // block. They agree as long as no device drops out.
    QCOMPARE(result.acknowledgements, 3);
    QCOMPARE(result.mostAcknowledgements, 3);
    QList<int> all;
    for (int k = 0; k < 51; ++k)
        all << k;
    QCOMPARE(blockHeaders(line), all);
    // Three replies to each of the 51 blocks, 153 in all. A block sent again would raise this
    // number.
    QCOMPARE(line.ports.record().replies.size(), 51 * 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(line.device(i).state().fontLibrary, bytes);
        QCOMPARE(line.device(i).state().fontBlocksStored, 51);
    }
    QCOMPARE(texts.size(), 51);
    QCOMPARE(texts[0], QStringLiteral("正在下载字库：第1块，共51块…"));
    // The count on the second line belongs to the block before, which has already been answered
    // when this text is made.
    QCOMPARE(texts[1], QStringLiteral("正在下载字库：第2块，共51块…\n第1块收到3个应答"));
    QCOMPARE(texts[50], QStringLiteral("正在下载字库：第51块，共51块…\n第50块收到3个应答"));
    QCOMPARE(line.dialogs.texts(), QStringList{QStringLiteral("下载完成")});
    QVERIFY(!line.link.isOpen());
    // Block 0 waits out the guard and so counts the devices; the later
    // blocks end with the third 55, which is there when the wait begins,
    // except the last, which waits out the guard so that nothing is left
    // unread behind "下载完成".
    QCOMPARE(line.clock.pauses.count(1), 50 + 50);
}

void FontLibraryTest::aDeviceFallsSilentAmongThree()
{
    // One or more 55s are the acknowledgement: the download goes on, and
    // the count tells the operator one device stopped answering.
    QList<sim::DeviceConfig> devices = threeDevices();
    // The device in the middle answers blocks 0 to 4 and falls silent from block 5 on, while its
    // neighbours carry on.
    devices[1].faults.stopAckAtBlock = 5;
    SimLine line(devices);
    line.dialogs.files = {writeFile(line.dir, library())};
    QStringList texts;
    // The local list called devices does not hide the namespace here: a name in front of :: is
    // looked up among namespaces and types only.
    const devices::FontResult result = devices::DownloadFontBlocks(line.ctx, [&](const devices::FontProgressState &s) {
        texts << s.text;
        return true;
    });
    QCOMPARE(result.outcome, devices::FontOutcome::Done);
    // Two for the last block against a highest count of three. The difference between the two is
    // what shows that a device dropped out, as the outcome is still Done.
    QCOMPARE(result.acknowledgements, 2);
    QCOMPARE(result.mostAcknowledgements, 3);
    QCOMPARE(texts[5], QStringLiteral("正在下载字库：第6块，共51块…\n第5块收到3个应答"));
    // Shown before block 6 and reporting on block 5, the first one the middle device leaves
    // unanswered; the text before it still reports three for block 4.
    QCOMPARE(texts[6], QStringLiteral("正在下载字库：第7块，共51块…\n第6块收到2个应答"));
    QCOMPARE(line.device(0).state().fontBlocksStored, 51);
    // The silent device also stops storing: it holds blocks 0 to 4 only, although the download as
    // a whole is reported as done.
    QCOMPARE(line.device(1).state().fontBlocksStored, 5);
    QCOMPARE(line.device(2).state().fontBlocksStored, 51);
    // Block 0 and the 46 blocks with a device missing wait out the guard.
    QCOMPARE(line.clock.pauses.count(1), 50 * 47);
}

// The wrong byte comes before, between or after the correct ones, so the check cannot rest on the
// first or the last byte received.
void FontLibraryTest::wrongByteAmongAcknowledgements_data()
{
    QTest::addColumn<bool>("erase");
    QTest::addColumn<int>("wrongDevice");
    QTest::newRow("erase, the first answers 56") << true << 0;
    QTest::newRow("erase, the middle one answers 56") << true << 1;
    QTest::newRow("blocks, the middle one answers 56") << false << 1;
    QTest::newRow("blocks, the last one answers 56") << false << 2;
}

void FontLibraryTest::wrongByteAmongAcknowledgements()
{
    QFETCH(bool, erase);
    QFETCH(int, wrongDevice);
    SimLine line(threeDevices(wrongDevice));
    line.dialogs.files = {writeFile(line.dir, library())};
    const devices::FontResult result = erase ? devices::EraseFontLibrary(line.ctx) : devices::DownloadFontBlocks(line.ctx);
    // One 56 spoils the whole answer, even with two correct 55s beside it, and gives the same
    // outcome as silence.
    QCOMPARE(result.outcome, devices::FontOutcome::NoAcknowledgement);
    // Two 55s and one 56 came in.
    QByteArray heard;
    // Gathers what the devices sent, to show that all three did answer and the failure is not due
    // to a missing reply. Three bytes in total also mean that no second command was answered.
    for (const sim::LineRecord::SentReply &r : line.ports.record().replies)
        heard += r.reply.bytes;
    QCOMPARE(heard.size(), 3);
    QCOMPARE(heard.count(char(0x55)), 2);
    QCOMPARE(heard.count(char(0x56)), 1);
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("错误"));
    QCOMPARE(line.dialogs.messages[0].text, erase ? QStringLiteral("返回错误1") : QStringLiteral("返回错误2  0"));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Error);
    // Only the download has a block to name. It fails at block 0, so no header for block 1 may
    // follow.
    if (!erase) {
        QCOMPARE(result.failedBlock, 0);
        QCOMPARE(blockHeaders(line), QList<int>{0});
    }
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::longFileSendsTheFirst51Blocks()
{
    // A common 16x16 GB2312 font file.
    SimLine line(threeDevices());
    // 267616 bytes are 208896 + 58720: the first 51 blocks are sent and the remaining 58720 bytes
    // are left out. A longer file is accepted, while one that is a single byte short is refused.
    const QByteArray bytes = library(267616);
    line.dialogs.files = {writeFile(line.dir, bytes)};
    QStringList texts;
    const devices::FontResult result = devices::DownloadFontBlocks(line.ctx, [&](const devices::FontProgressState &s) {
        texts << s.text;
        return true;
    });
    QCOMPARE(result.outcome, devices::FontOutcome::Done);
    QCOMPARE(result.bytesNotSent, 58720);
    // The notice about the unsent rest is the last line of the text, from the first block on.
    // Before the first block there is no acknowledgement line above it.
    QCOMPARE(texts[0], QStringLiteral("正在下载字库：第1块，共51块…\n"
                                      "文件共267616字节，只发送前51块（208896字节），其余58720字节不发送"));
    QCOMPARE(texts[50], QStringLiteral("正在下载字库：第51块，共51块…\n第50块收到3个应答\n"
                                       "文件共267616字节，只发送前51块（208896字节），其余58720字节不发送"));
    // Exactly the first 208896 bytes on the line, and in every device.
    const sim::LineRecord &r = line.ports.record();
    QCOMPARE(r.writes.size(), 51 * 65);
    // Every 65th write, beginning with write 0, is a header. Leaving those out and joining the
    // rest gives the library as it went over the line.
    QByteArray sent;
    for (int i = 0; i < r.writes.size(); ++i)
        if (i % 65 != 0)
            sent += r.writes.at(i);
    QCOMPARE(sent, bytes.left(208896));
    // The last header still carries 32, hexadecimal for 50, so the longer file adds no further
    // blocks.
    QCOMPARE(r.writes.at(65 * 50), hex("5A 5B FF 91 32"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(line.device(i).state().fontLibrary, bytes.left(208896));
    // The unsent bytes raise no message box; the operator learns of them from the progress text,
    // and the result carries the number.
    QCOMPARE(line.dialogs.texts(), QStringList{QStringLiteral("下载完成")});
}

// Generates main for this test program; the moc output is included after it because the Q_OBJECT
// class lives in this .cpp file.
QTEST_MAIN(FontLibraryTest)
#include "test_font_library.moc"
