// "下载字库" against virtual devices in the same process: erase and its
// acknowledgement, all 51 blocks acknowledged, a device that falls silent at
// block 7, files of the wrong size refused before anything is sent, the
// dialog cancelled, and the operator stopping between blocks.

#include "support/sim_line.h"

#include "devices/font_library.h"
#include "link/command_frame.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using testing::hex;
using testing::SimLine;

namespace {

sim::DeviceConfig device(int stopAckAtBlock = -1, bool silent = false)
{
    sim::DeviceConfig d;
    d.address = 1;
    d.eraseMs = 30000;
    d.faults.stopAckAtBlock = stopAckAtBlock;
    d.faults.silent = silent;
    return d;
}

// A library whose every block tells its number and place.
QByteArray library(qsizetype size = devices::kFontLibraryBytes)
{
    QByteArray out(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i / 4096) * 5 + i % 251);
    return out;
}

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
    QList<int> out;
    for (const sim::LineEvent &e : line.ports.record().frames())
        if (e.frame && e.frame->code == devlink::CmdFontBlock)
            out << e.frame->at(4);
    return out;
}

} // namespace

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
};

void FontLibraryTest::eraseAcknowledged()
{
    SimLine line({device()});
    const QString path = writeFile(line.dir, library());
    line.dialogs.files = {path};
    const devices::FontResult result = devices::EraseFontLibrary(line.ctx);
    QCOMPARE(result.outcome, devices::FontOutcome::Done);
    QCOMPARE(result.chosenPath, path);
    QCOMPARE(line.writes(), QStringList{"115200 5A 5B FF 90 00"});
    QVERIFY(line.device(0).state().fontErased);
    QVERIFY(line.dialogs.messages.isEmpty());
    // Closed after the erase: nothing is left open between the steps.
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::eraseUnanswered()
{
    SimLine line({device(-1, true)});
    line.dialogs.files = {writeFile(line.dir, library())};
    const qint64 start = line.clock.nowMs();
    const devices::FontResult result = devices::EraseFontLibrary(line.ctx);
    QCOMPARE(result.outcome, devices::FontOutcome::NoAcknowledgement);
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("错误"));
    QCOMPARE(line.dialogs.messages[0].text, QStringLiteral("返回错误1"));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QVERIFY(line.clock.nowMs() - start > 58550);
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::allBlocksAcknowledged()
{
    SimLine line({device()});
    const QByteArray bytes = library();
    line.dialogs.files = {writeFile(line.dir, bytes)};
    QList<int> progress;
    const devices::FontResult result = devices::DownloadFontBlocks(line.ctx, [&](int k, int n) {
        progress << k;
        return n == 51;
    });
    QCOMPARE(result.outcome, devices::FontOutcome::Done);
    QList<int> all;
    for (int k = 0; k < 51; ++k)
        all << k;
    QCOMPARE(progress, all);
    QCOMPARE(devices::FontProgressText(progress.last(), 51), QStringLiteral("正在下载字库：第51块，共51块…"));
    QCOMPARE(blockHeaders(line), all);
    // Each header alone, then its block in 64 writes of 64 bytes.
    const sim::LineRecord &r = line.ports.record();
    QCOMPARE(r.writes.size(), 51 * 65);
    QCOMPARE(r.writes.at(0), hex("5A 5B FF 91 00"));
    QCOMPARE(r.writes.at(65 * 50), hex("5A 5B FF 91 32"));
    QByteArray block50;
    for (int i = 1; i <= 64; ++i) {
        QCOMPARE(r.writes.at(65 * 50 + i).size(), 64);
        block50 += r.writes.at(65 * 50 + i);
    }
    QCOMPARE(block50, bytes.mid(50 * 4096));
    QCOMPARE(line.device(0).state().fontLibrary, bytes);
    QCOMPARE(line.device(0).state().fontBlocksStored, 51);
    QCOMPARE(line.clock.pauses.count(20), 51);
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("ok"));
    QCOMPARE(line.dialogs.messages[0].text, QStringLiteral("下载完成"));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Information);
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::silentFromBlockSeven()
{
    SimLine line({device(7)});
    line.dialogs.files = {writeFile(line.dir, library())};
    const devices::FontResult result = devices::DownloadFontBlocks(line.ctx);
    QCOMPARE(result.outcome, devices::FontOutcome::NoAcknowledgement);
    QCOMPARE(result.failedBlock, 7);
    QCOMPARE(blockHeaders(line), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("错误"));
    QCOMPARE(line.dialogs.messages[0].text, QStringLiteral("返回错误2  7"));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::wrongSizeRefused_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("erase");
    QTest::newRow("one byte short, blocks") << devices::kFontLibraryBytes - 1 << false;
    QTest::newRow("one byte short, erase") << devices::kFontLibraryBytes - 1 << true;
    QTest::newRow("one byte long, blocks") << devices::kFontLibraryBytes + 1 << false;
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
    QCOMPARE(result.chosenPath, path);
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("错误"));
    QCOMPARE(line.dialogs.messages[0].text,
             QStringLiteral("字库文件的大小不对：应为208896字节（51块，每块4096字节），所选文件为%1字节。"
                            "这个文件不能下载，没有发送任何数据。")
                 .arg(size));
    QCOMPARE(line.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QVERIFY(line.ports.created.isEmpty());
    QVERIFY(line.writes().isEmpty());
}

void FontLibraryTest::dialogCancelled()
{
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
    const devices::FontResult result = devices::DownloadFontBlocks(line.ctx, [](int k, int) { return k < 3; });
    QCOMPARE(result.outcome, devices::FontOutcome::Stopped);
    QCOMPARE(result.failedBlock, 3);
    QCOMPARE(blockHeaders(line), (QList<int>{0, 1, 2}));
    QCOMPARE(line.device(0).state().fontBlocksStored, 3);
    QVERIFY(line.dialogs.messages.isEmpty());
    QVERIFY(!line.link.isOpen());
}

void FontLibraryTest::portVanishesAtBlockTwo()
{
    SimLine line({device()});
    line.dialogs.files = {writeFile(line.dir, library())};
    // Blocks 0 and 1 take 65 writes each; the header of block 2 fails.
    line.ports.setup = [](sim::InProcessPort &port) { port.vanishAfterWrites(130); };
    const devices::FontResult result = devices::DownloadFontBlocks(line.ctx);
    QCOMPARE(result.outcome, devices::FontOutcome::PortFault);
    QCOMPARE(result.failedBlock, 2);
    QCOMPARE(blockHeaders(line), (QList<int>{0, 1}));
    // Only the fault: neither "返回错误2" nor "下载完成".
    QCOMPARE(line.dialogs.messages.size(), 1);
    QCOMPARE(line.dialogs.messages[0].title, QStringLiteral("警告！"));
    QCOMPARE(line.dialogs.messages[0].text, line.link.faultText(platform::FaultDisconnected));
    QVERIFY(!line.link.isOpen());
}

QTEST_MAIN(FontLibraryTest)
#include "test_font_library.moc"
