/*
 * Checks the way of a text or picture into a numbered message slot: limits, drawing, packing into
 * cells, the frame written to the serial port and the line kept in the record file. The helpers
 * build small images, requests and whole record files. Tests of a download create their own
 * LinkRig, whose fake dialogs, prompts and ports report to one trace, so they can check the order
 * of events as well as the results. Tests of the pure functions need no rig.
 */
#include "captions/send_mode.h"
#include "pictures/glyph_bitmap.h"
#include "pictures/picture_text.h"
#include "platform/gbk_codec.h"
#include "support/files.h"
#include "support/link_rig.h"

#include <QtTest>

using namespace pictures;
using namespace testing;

namespace {

QImage white(int width, int height)
{
    // The constructor leaves the pixels uninitialised, so without the fill a test picture could
    // contain random dark dots.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    return image;
}

QString save(const QTemporaryDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.filePath(name);
    // The format follows the suffix of the name. QVERIFY cannot be used here, since on failure it
    // returns without a value, so a failed save ends the whole run.
    if (!image.save(path))
        qFatal("cannot save %s", qPrintable(name));
    return path;
}

// 3 x 2: dark at (0, 0) and (2, 1).
QImage twoDots()
{
    QImage image = white(3, 2);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(2, 1, qRgb(0, 0, 0));
    return image;
}

const QString kNoRecord = QStringLiteral("计算机无信息记录(设备端未知)");

// The 30 lines of a record file with the given lines in place, the no-record
// note in the others.
QStringList recordLines(const QMap<int, QString> &records)
{
    QStringList lines;
    for (int n = 1; n <= 30; ++n) {
        // Labels have two digits: slot 7 gives "[07]:", slot 12 gives "[12]:". Keys of the map are
        // slot numbers from 1, so the line of slot n is at index n - 1.
        const QString label = n < 10 ? QStringLiteral("[0%1]:").arg(n) : QStringLiteral("[%1]:").arg(n);
        lines << label + records.value(n, kNoRecord);
    }
    return lines;
}

QByteArray fileBytesOf(LinkRig &rig, const QString &name)
{
    // Raw bytes let a test check the GBK encoding and the missing final line break, which decoded
    // text would not prove.
    return fileBytes(rig.settings.folder(), name);
}

// The default target stands for a large message in slot 1, shown at once, as the headers expected
// in messageToQueueAndAddress confirm. Address 255 with no queue is the default destination.
SlotTextRequest characters(const QString &text, SlotTarget target = {},
                                    const devlink::Destination &to = {255, {}})
{
    SlotTextRequest r;
    r.text = text;
    // Any font will do for these tests; value(0) gives an empty name instead of failing an
    // assertion when none is installed.
    r.fontName = InstalledFonts().value(0);
    r.target = target;
    r.destination = ChoiceFor(to);
    return r;
}

} // namespace

// Qt Test runs the private slots in the order declared here and pairs each test with the _data
// slot of the same name.
class PictureTextTest : public QObject {
    Q_OBJECT
private slots:
    void cellLimits_data();
    void cellLimits();
    void pictureLimits_data();
    void pictureLimits();
    void extendsToWholeCells();
    void trailingBreaksRemoved();
    void blankMessageFrame_data();
    void blankMessageFrame();
    void messageToQueueAndAddress();
    void textTooLongRefused();
    void pictureFrame();
    void widePictureForSmallCells();
    void pictureRefused_data();
    void pictureRefused();
    void firstDownloadIntoSlot7();
    void recordKeepsOtherLines();
    void halfWidthName();
    void summary();
    void summaryGoesToEditor_data();
    void summaryGoesToEditor();
    void cancelledChoice();
    void emptyQueueRecordsButSendsNothing();
    void portFaultShownOnce();
    void messageBitsAreTheCellsSent_data();
    void messageBitsAreTheCellsSent();
    void slotChoices_data();
    void slotChoices();
};

void PictureTextTest::cellLimits_data()
{
    QTest::addColumn<int>("cellSize");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("message");   // empty: accepted
    // Widths are whole cells on either side of each limit: 41 * 48 = 1968 and 42 * 48 = 2016, then
    // 94 * 32 = 3008 and 95 * 32 = 3040.
    QTest::newRow("41 large cells") << 48 << 1968 << "";
    QTest::newRow("42 large cells") << 48 << 2016
                                    << "大号字不能存入超过41个字符，当前共有42字符";
    QTest::newRow("94 small cells") << 32 << 3008 << "";
    QTest::newRow("95 small cells") << 32 << 3040
                                    << "小号字不能存入超过94个字符，当前共有95字符";
}

void PictureTextTest::cellLimits()
{
    QFETCH(int, cellSize);
    QFETCH(int, width);
    QFETCH(QString, message);
    // Acceptance is an empty optional, which value_or turns into the empty string used in the
    // table.
    QCOMPARE(CheckMessageCells(cellSize, width).value_or(QString()), message);
}

void PictureTextTest::pictureLimits_data()
{
    QTest::addColumn<int>("cellSize");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("48 high, large") << 48 << QSize(48, 48) << "";
    QTest::newRow("48 x 100, large") << 48 << QSize(48, 100)
                                     << "选择大号字符时图片的高度不能大于48像素，当前图片高度为100像素";
    QTest::newRow("48 x 100, small") << 32 << QSize(48, 100)
                                     << "选择小号字符时图片的高度不能大于32像素，当前图片高度为100像素";
    QTest::newRow("33 high, small") << 32 << QSize(10, 33)
                                    << "选择小号字符时图片的高度不能大于32像素，当前图片高度为33像素";
    // The pixel limit is exactly 94 small cells: 3008 * 32 = 96256. One more column gives 96288
    // and is refused.
    QTest::newRow("3008 x 32") << 32 << QSize(3008, 32) << "";
    QTest::newRow("3009 x 32") << 32 << QSize(3009, 32)
                               << "这张图片太大了，图片的最大像素不能大于96256像素";
    // This size breaks both limits, 40 rows and 200000 pixels; the height has to be the one
    // reported.
    QTest::newRow("height before pixels") << 32 << QSize(5000, 40)
                                          << "选择小号字符时图片的高度不能大于32像素，当前图片高度为40像素";
}

void PictureTextTest::pictureLimits()
{
    QFETCH(int, cellSize);
    QFETCH(QSize, size);
    QFETCH(QString, message);
    QCOMPARE(CheckMessagePicture(size, cellSize).value_or(QString()), message);
}

void PictureTextTest::extendsToWholeCells()
{
    // The width of 100 needs four cells of 32, hence 128, and the height of 20 grows to 32. The
    // dot in the last corner shows whether the picture stays at the top left.
    QImage picture = white(100, 20);
    picture.setPixel(99, 19, qRgb(0, 0, 0));
    const QImage out = ExtendToCells(picture, 32);
    QCOMPARE(out.size(), QSize(128, 32));
    // Cell 3, row 19, column 3: nothing moved, the rest white.
    QByteArray expected(4 * 128, '\0');
    // A small cell takes 32 * 4 = 128 bytes, stored one cell after another. Column 99 is cell 3,
    // column 3, so the byte is 3 * 128 + 19 * 4 = 460, and the bit is 0x80 >> 3 = 0x10.
    expected[3 * 128 + 19 * 4] = char(0x10);
    QCOMPARE(PackCells(out, 32, DarknessThreshold(0)), expected);
    // A picture that already fills whole cells must not gain an extra one.
    QCOMPARE(ExtendToCells(white(96, 48), 48).size(), QSize(96, 48));
}

void PictureTextTest::trailingBreaksRemoved()
{
    // Both breaks at the end go, while the one between the two lines stays.
    QCOMPARE(TrimTrailingBreaks(QStringLiteral("台标\r\n第二行\r\n\r\n")),
             QStringLiteral("台标\r\n第二行"));
    QCOMPARE(TrimTrailingBreaks(QStringLiteral("\r\n")), QString());
    // The break adds no line: the same as the text without it.
    MessageStyle style;
    style.fontName = InstalledFonts().value(0);
    const QImage with = RenderSlotMessage(QStringLiteral("AB\r\n"), style);
    const QImage without = RenderSlotMessage(QStringLiteral("AB"), style);
    QCOMPARE(with.size(), without.size());
    QCOMPARE(PackCells(with, 48, DarknessThreshold(0)), PackCells(without, 48, DarknessThreshold(0)));
}

void PictureTextTest::blankMessageFrame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("small");
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("showAtOnce");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("cellBytes");
    // The two rows differ in three header fields: the size flag, the slot counted from 0 (slot 30
    // is 1D, or 29) and the show flag. A blank message still sends one cell, 48 * 48 / 8 = 288
    // bytes large or 32 * 32 / 8 = 128 small.
    QTest::newRow("empty, large, slot 1") << "" << false << 1 << true
                                          << QByteArray::fromHex("5A5BFF81010100000100" "01") << 288;
    QTest::newRow("spaces, small, slot 30, kept") << "   \r\n" << true << 30 << false
                                                  << QByteArray::fromHex("5A5BFF810101011D0000" "01")
                                                  << 128;
}

void PictureTextTest::blankMessageFrame()
{
    QFETCH(QString, text);
    QFETCH(bool, small);
    QFETCH(int, slot);
    QFETCH(bool, showAtOnce);
    QFETCH(QByteArray, header);
    QFETCH(int, cellBytes);
    LinkRig rig;
    const SlotDownloadResult r = DownloadSlotText(rig.ctx, characters(text, {small, slot, showAtOnce}));
    QVERIFY(r.sent);
    QVERIFY(r.recorded);
    // Only the breaks are trimmed; the three spaces of the second row remain in the text although
    // they draw nothing.
    QCOMPARE(r.messageText, TrimTrailingBreaks(text));
    // The header has to be a write of its own, with the cells and the closing bytes after it.
    QCOMPARE(rig.port().writes.first(), header);
    QCOMPARE(rig.port().written(),
             header + QByteArray(cellBytes, '\0') + QByteArray::fromHex("010101A1F2A1EE"));
    // The box shows once everything has left the port; then the port closes.
    QCOMPARE(rig.dialogs.texts(), QStringList{"操作完成！"});
    QCOMPARE(rig.dialogs.messages.first().title, QString());
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::None);
    const QStringList events = rig.trace.events;
    // lastIndexOf finds the final write, so the box may not appear between two writes.
    QVERIFY(events.indexOf("message |操作完成！") > events.lastIndexOf(QRegularExpression("^write ")));
    QVERIFY(events.indexOf("close") > events.indexOf("message |操作完成！"));
    QVERIFY(!rig.port().isOpen());
    // Sending a text shows no progress prompt, unlike sending a picture.
    QVERIFY(rig.prompts.shown.isEmpty());
}

void PictureTextTest::messageToQueueAndAddress()
{
    LinkRig queued;
    QVERIFY(DownloadSlotText(queued.ctx, characters("", {}, {255, QByteArray::fromHex("030AC8")}))
                .sent);
    // A queue adds its length, 03, before the cell count and its three addresses after it, all
    // within the first write. The address byte stays FF.
    QCOMPARE(queued.port().writes.first(), QByteArray::fromHex("5A5BFF8101010000010301030AC8"));
    LinkRig one;
    QVERIFY(DownloadSlotText(one.ctx, characters("", {}, {7, {}})).sent);
    // A single device puts its address, 07, in the third byte and leaves the queue length at 00.
    QCOMPARE(one.port().writes.first(), QByteArray::fromHex("5A5B07810101000001" "0001"));
}

void PictureTextTest::textTooLongRefused()
{
    LinkRig rig;
    const QString text = QString(200, QLatin1Char('W')) + QStringLiteral("\r\n");
    MessageStyle style;
    style.fontName = InstalledFonts().value(0);
    // The width of the text depends on the installed font, so the expected count is measured by
    // the same drawing code. The check below makes sure that the text really is over the limit
    // with this font.
    const int cells = RenderSlotMessage(text, style).width() / 48;
    QVERIFY(cells > 41);
    const SlotDownloadResult r = DownloadSlotText(rig.ctx, characters(text));
    QVERIFY(!r.sent);
    QVERIFY(!r.recorded);
    // The trimmed text comes back even when the download is refused.
    QCOMPARE(r.messageText, QString(200, QLatin1Char('W')));
    QCOMPARE(rig.trace.events,
             QStringList{QStringLiteral("message |大号字不能存入超过41个字符，当前共有%1字符").arg(cells)});
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::Error);
    QCOMPARE(rig.file("DXD.TXT"), QStringLiteral("<missing>"));
    // The limit is checked before a port is created, and neither the record nor the device is
    // touched.
    QVERIFY(rig.ports.created.isEmpty());
}

void PictureTextTest::pictureFrame()
{
    LinkRig rig;
    QTemporaryDir dir;
    // The fake file dialog answers with this path, as if the user had picked the file.
    rig.dialogs.files << save(dir, "dot.bmp", twoDots());
    const SlotDownloadResult r = DownloadPictureToSlot(rig.ctx, {{false, 2, true}, ChoiceFor({255, {}})});
    QVERIFY(r.sent);
    QByteArray cells(288, '\0');
    // A large cell has 48 / 8 = 6 bytes per row with the leftmost pixel in the highest bit. Row 1
    // therefore starts at byte 6, and column 2 is 0x80 >> 2 = 0x20.
    cells[0] = char(0x80);      // row 0, column 0
    cells[6] = char(0x20);      // row 1, column 2
    QCOMPARE(rig.port().written(), QByteArray::fromHex("5A5BFF81010100010100" "01") + cells +
                                       QByteArray::fromHex("010101A1F2A1F5"));
    QCOMPARE(rig.prompts.shown, QStringList({"show 正在发送 …", "hide"}));
    QCOMPARE(rig.dialogs.texts(), QStringList{"操作完成！"});
    // The record gives the size after extension, 48 x 48, not the 3 x 2 of the file. Slot 2 is the
    // line at index 1.
    QCOMPARE(rig.file("DXD.TXT").split("\r\n").at(1), QStringLiteral("[02]:(图片48 x 48) dot.bmp"));
}

void PictureTextTest::widePictureForSmallCells()
{
    LinkRig rig;
    QTemporaryDir dir;
    QImage picture = white(100, 20);
    picture.setPixel(99, 19, qRgb(0, 0, 0));
    rig.dialogs.files << save(dir, "wide.png", picture);
    const SlotDownloadResult r = DownloadPictureToSlot(rig.ctx, {{true, 1, true}, ChoiceFor({255, {}})});
    QVERIFY(r.sent);
    QByteArray cells(4 * 128, '\0');
    cells[3 * 128 + 19 * 4] = char(0x10);
    // Four cells appear as 04 in the header and again after the data, where the pair A1F5 is
    // repeated once for each cell.
    QCOMPARE(rig.port().written(), QByteArray::fromHex("5A5BFF81010401000100" "04") + cells +
                                       QByteArray::fromHex("010404A1F2A1F5A1F5A1F5A1F5"));
    QCOMPARE(rig.file("DXX.TXT").split("\r\n").first(), QStringLiteral("[01]:(图片128 x 32) wide.png"));
    // Small messages are recorded in DXX.TXT and large ones in DXD.TXT; a download must leave the
    // other file alone.
    QCOMPARE(rig.file("DXD.TXT"), QStringLiteral("<missing>"));
}

void PictureTextTest::pictureRefused_data()
{
    QTest::addColumn<bool>("small");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    const int plain = int(platform::MessageIcon::None);
    const int error = int(platform::MessageIcon::Error);
    QTest::newRow("48 x 100, large") << false << QSize(48, 100)
                                     << "选择大号字符时图片的高度不能大于48像素，当前图片高度为100像素" << plain;
    // This picture would also need 95 cells, over the limit of 94, so the row shows that the
    // picture check comes before the cell check.
    QTest::newRow("3009 x 32, small") << true << QSize(3009, 32)
                                      << "这张图片太大了，图片的最大像素不能大于96256像素" << plain;
    // Under the pixel limit, 42 cells once extended.
    QTest::newRow("1969 x 48, large") << false << QSize(1969, 48)
                                      << "大号字不能存入超过41个字符，当前共有42字符" << error;
}

void PictureTextTest::pictureRefused()
{
    QFETCH(bool, small);
    QFETCH(QSize, size);
    QFETCH(QString, message);
    QFETCH(int, icon);
    LinkRig rig;
    QTemporaryDir dir;
    rig.dialogs.files << save(dir, "big.png", white(size.width(), size.height()));
    const SlotDownloadResult r = DownloadPictureToSlot(rig.ctx, {{small, 1, true}, ChoiceFor({255, {}})});
    QVERIFY(!r.sent);
    QVERIFY(!r.recorded);
    // The prompt must be hidden before the message appears, also on a refusal.
    QCOMPARE(rig.trace.events,
             QStringList({"show 正在发送 …", "hide", QStringLiteral("message |") + message}));
    QCOMPARE(int(rig.dialogs.messages.first().icon), icon);
    QCOMPARE(rig.file(small ? "DXX.TXT" : "DXD.TXT"), QStringLiteral("<missing>"));
    QVERIFY(rig.ports.created.isEmpty());
}

void PictureTextTest::firstDownloadIntoSlot7()
{
    LinkRig rig;
    const SlotDownloadResult r =
        DownloadSlotText(rig.ctx, characters(QStringLiteral("台标\r\n字幕\r\n"), {false, 7, true}));
    QVERIFY(r.recorded);
    // With no record file yet, all 30 lines are created. The inner break of the text becomes a
    // space, because a record has to fit on one line, and the final break is dropped.
    const QStringList lines = recordLines({{7, QStringLiteral("台标 字幕")}});
    QCOMPARE(fileBytesOf(rig, "DXD.TXT"), platform::toGbk(lines.join("\r\n")));
    // 40 bytes reach exactly to the second label: 5 for the first label, 28 for the note in GBK, 2
    // for the break and 5 for "[02]:".
    QCOMPARE(fileBytesOf(rig, "DXD.TXT").left(40),
             QByteArray("[01]:") + platform::toGbk(kNoRecord) + "\r\n[02]:");
    QVERIFY(!fileBytesOf(rig, "DXD.TXT").endsWith("\r\n"));
    QCOMPARE(r.summary, lines.join("\r\n"));
}

void PictureTextTest::recordKeepsOtherLines()
{
    LinkRig rig;
    QStringList old = recordLines({{3, QStringLiteral("手工写的")}});
    // This line has no label on purpose: an update must keep foreign lines as they are, not
    // rebuild them.
    old[29] = QStringLiteral("最后一行");
    rig.settings.ensureFolder();
    writeBytes(rig.settings.folder(), "DXX.TXT", platform::toGbk(old.join("\r\n")));
    UpdateSlotRecord(rig.settings, true, 12, TextSlotRecord(QStringLiteral("第一行\r\n第二行")));
    QStringList expected = old;
    // Slot 12 is the line at index 11.
    expected[11] = QStringLiteral("[12]:第一行 第二行");
    QCOMPARE(rig.file("DXX.TXT"), expected.join("\r\n"));

    // A file cut short gets its missing slots back with the note.
    writeBytes(rig.settings.folder(), "DXX.TXT", platform::toGbk(old.mid(0, 2).join("\r\n")));
    UpdateSlotRecord(rig.settings, true, 1, QStringLiteral("新"));
    expected = recordLines({{1, QStringLiteral("新")}});
    QCOMPARE(rig.file("DXX.TXT"), expected.join("\r\n"));
}

void PictureTextTest::halfWidthName()
{
    // The folder is left out of the record, and full-width letters, digits and the wide space
    // become their ordinary forms.
    QCOMPARE(PictureSlotRecord(96, 48, QStringLiteral("/图片/ＬＯＧＯ　１.bmp")),
             QStringLiteral("(图片96 x 48) LOGO 1.bmp"));
}

void PictureTextTest::summary()
{
    QStringList lines = recordLines({});
    lines[6] = QStringLiteral("[07]:") + QString(40, QLatin1Char('x'));
    QStringList heads = recordLines({});
    // The label does not count towards the limit: 5 characters of label and 30 of the record
    // remain, 35 out of 45.
    heads[6] = QStringLiteral("[07]:") + QString(30, QLatin1Char('x'));
    QCOMPARE(SlotSummary(lines), heads.join("\r\n"));
    // Short lines pass unchanged, a label without a record stays, and a list of two is not filled
    // up to 30.
    QCOMPARE(SlotSummary({QStringLiteral("[01]:ab"), QStringLiteral("[02]:")}),
             QStringLiteral("[01]:ab\r\n[02]:"));
}

void PictureTextTest::summaryGoesToEditor_data()
{
    QTest::addColumn<bool>("small");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("goes");
    // The summary goes to the editor only when the mode is static and has the same size as the
    // message; scrolling modes never take it in these cases.
    QTest::newRow("large, static large") << false << int(captions::StaticLarge) << true;
    QTest::newRow("small, static small") << true << int(captions::StaticSmall) << true;
    QTest::newRow("large, static small") << false << int(captions::StaticSmall) << false;
    QTest::newRow("small, static large") << true << int(captions::StaticLarge) << false;
    QTest::newRow("large, scroll large") << false << int(captions::ScrollLarge) << false;
    QTest::newRow("small, scroll small") << true << int(captions::ScrollSmall) << false;
}

void PictureTextTest::summaryGoesToEditor()
{
    QFETCH(bool, small);
    QFETCH(int, mode);
    QFETCH(bool, goes);
    QCOMPARE(SummaryGoesToEditor(small, mode), goes);
}

void PictureTextTest::cancelledChoice()
{
    LinkRig rig;
    // No file is queued in the fake dialog, which acts as a cancelled choice. The empty trace
    // shows that the prompt waits until a file has been chosen.
    const SlotDownloadResult r = DownloadPictureToSlot(rig.ctx, {{}, ChoiceFor({255, {}})});
    QVERIFY(!r.sent);
    QVERIFY(!r.recorded);
    QVERIFY(rig.trace.events.isEmpty());
    QCOMPARE(rig.file("DXD.TXT"), QStringLiteral("<missing>"));
}

void PictureTextTest::emptyQueueRecordsButSendsNothing()
{
    LinkRig rig;
    QTemporaryDir dir;
    rig.dialogs.files << save(dir, "dot.bmp", twoDots());
    const SlotDownloadResult r = DownloadPictureToSlot(rig.ctx, {{false, 5, true}, EmptyQueueChoice()});
    QVERIFY(!r.sent);
    // The record is written although nothing can be sent, so a recorded slot does not prove that
    // the device received the picture.
    QVERIFY(r.recorded);
    QCOMPARE(rig.trace.events, QStringList({"show 正在发送 …", "hide",
                                            QStringLiteral("message |") + devlink::kQueueEmptyText}));
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::Error);
    QCOMPARE(rig.file("DXD.TXT"),
             recordLines({{5, QStringLiteral("(图片48 x 48) dot.bmp")}}).join("\r\n"));
    QVERIFY(rig.ports.created.isEmpty());
}

void PictureTextTest::portFaultShownOnce()
{
    LinkRig rig;
    // The port is created during the download, so the fault has to be set through this callback
    // beforehand.
    rig.ports.setup = [](FakeSerialPort &p) { p.failAfterWrites = 1; };
    const SlotDownloadResult r = DownloadSlotText(rig.ctx, characters(""));
    QVERIFY(!r.sent);
    QVERIFY(r.recorded);
    // One box only: the serial error must not be followed by the completion message or a second
    // report. The port is still closed.
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages.first().title, operation::kSerialErrorTitle);
    QCOMPARE(rig.port().writes.size(), 1);
    QVERIFY(!rig.port().isOpen());
}

void PictureTextTest::messageBitsAreTheCellsSent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("small");
    QTest::addColumn<int>("zoom");
    QTest::newRow("large") << "图文\r\n" << false << 0;
    QTest::newRow("small two lines") << "上行\r\n下行" << true << 4;
    QTest::newRow("nothing drawn") << "" << false << 0;
}

void PictureTextTest::messageBitsAreTheCellsSent()
{
    QFETCH(QString, text);
    QFETCH(bool, small);
    QFETCH(int, zoom);
    MessageStyle style;
    // Both paths get the same font name, so the comparison also holds if Qt substitutes another
    // font.
    style.fontName = QStringLiteral("AR PL UMing CN");
    style.cellSize = MessageCellSize(small);
    style.zoom = zoom;
    const MessageBits bits = RenderSlotMessageBits(text, style);
    QVERIFY(bits.message.isEmpty());
    QCOMPARE(bits.size.height(), style.cellSize);
    LinkRig rig;
    // Slot, offset and destination keep their defaults. Without a queue the header is 11 bytes
    // long, which the comparison of the written cells relies on.
    SlotTextRequest request;
    request.text = text;
    request.fontName = style.fontName;
    request.zoom = zoom;
    request.target.small = small;
    const SlotDownloadResult result = DownloadSlotText(rig.ctx, request);
    QVERIFY(result.sent);
    QCOMPARE(result.cells, bits.cells);
    QCOMPARE(result.imageSize, bits.size);
    // Skips the header and leaves out the closing bytes, so just the cell data is compared with
    // the bits drawn separately.
    QCOMPARE(rig.port().written().mid(11, bits.cells.size()), bits.cells);
}

void PictureTextTest::slotChoices_data()
{
    QTest::addColumn<QList<int>>("indices");   // size, offset, zoom, slot
    QTest::addColumn<QString>("message");       // empty: accepted
    // Indices start at 0: offset 40 is the last of 41 items and slot index 29 is slot 30. An index
    // of -1 stands for typed text that matches no item.
    QTest::newRow("all chosen") << QList<int>{1, 40, 0, 29} << "";
    QTest::newRow("size typed") << QList<int>{-1, 20, 20, 0} << "请选择字符大小";
    QTest::newRow("offset typed") << QList<int>{0, -1, 20, 0} << "请选择字符垂直调整";
    QTest::newRow("offset past the list") << QList<int>{0, 41, 20, 0} << "请选择字符垂直调整";
    QTest::newRow("zoom typed") << QList<int>{0, 20, -1, 0} << "请选择缩放";
    QTest::newRow("slot typed") << QList<int>{0, 20, 20, -1} << "请选择保存位置";
    QTest::newRow("slot 31") << QList<int>{0, 20, 20, 30} << "请选择保存位置";
    // The choices are checked in the order of the arguments, and one message is given even if all
    // four are missing.
    QTest::newRow("first refusal wins") << QList<int>{-1, -1, -1, -1} << "请选择字符大小";
}

void PictureTextTest::slotChoices()
{
    QFETCH(QList<int>, indices);
    QFETCH(QString, message);
    const auto refusal = CheckSlotChoices(indices[0], indices[1], indices[2], indices[3]);
    QCOMPARE(refusal.value_or(QString()), message);
}

// Drawing text and listing fonts need a GUI application object, which the guiless variant would
// not create.
QTEST_MAIN(PictureTextTest)
#include "test_picture_text.moc"
