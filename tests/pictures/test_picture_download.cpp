/*
 * Follows a picture from a file on disk to the bytes on the serial port. LoadPicture reads the
 * file and either returns an image or a message; the picture is widened to a multiple of 16
 * columns, packed by lines and sent as a header followed by the bitmap. DownloadPicture joins
 * these steps with the file dialog, the prompt and the port, and the tests compare the trace of
 * all of them. The order matters: parameters are checked before the file is asked for, and the
 * prompt is hidden before a refusal is shown.
 */
#include "pictures/glyph_bitmap.h"
#include "pictures/picture_download.h"
#include "support/files.h"
#include "support/link_rig.h"

#include <QtGui/QPainter>

#include <QtTest>

using namespace pictures;
using namespace testing;

namespace {

QImage white(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    return image;
}

// Saved into the folder as the format its name ends with; the file's path.
QString save(const QTemporaryDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.filePath(name);
    // A picture that cannot be saved makes the test meaningless, so the program is stopped instead
    // of reporting a misleading failure later.
    if (!image.save(path))
        qFatal("cannot save %s", qPrintable(name));
    return path;
}

// The 54 bytes of a BMP header announcing a 24-bit picture, with no pixels.
QByteArray bmpHeader(qint32 width, qint32 height)
{
    QByteArray h;
    QDataStream s(&h, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // The stream operator would put a length in front of the text, so the two letters are written
    // raw.
    s.writeRawData("BM", 2);
    s << quint32(54 + 3 * 16) << quint32(0) << quint32(54);
    s << quint32(40) << width << height << quint16(1) << quint16(24) << quint32(0) << quint32(0)
      << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    return h;
}

// A black-and-white picture as a GIF, which Qt reads but does not write.
// The codes stay three bits wide by clearing the table every two pixels.
QByteArray gif(const QImage &picture)
{
    QByteArray out("GIF89a");
    // Appends a 16-bit number with the low byte first, as GIF stores its sizes.
    const auto le16 = [&out](int v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    le16(picture.width());
    le16(picture.height());
    // The length is given because the text holds zero bytes, at which a plain append would stop.
    out.append("\x80\x00\x00", 3);                 // two colours follow
    out.append("\xFF\xFF\xFF\x00\x00\x00", 6);  // 0 white, 1 black
    out.append(',');
    le16(0);
    le16(0);
    le16(picture.width());
    le16(picture.height());
    out.append('\0');
    out.append('\x02');                             // minimum code size
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    // Codes are packed from the lowest bit up. Three bits are added each time and a byte is taken
    // off as soon as eight are there, so between calls at most seven bits wait in the buffer.
    const auto code = [&](int c) {
        bits |= quint32(c) << count;
        for (count += 3; count >= 8; count -= 8, bits >>= 8)
            data.append(char(bits & 0xFF));
    };
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x, ++n) {
            if (n % 2 == 0)
                code(4);                            // clear
            code(qGray(picture.pixel(x, y)) < 128 ? 1 : 0);
        }
    code(5);                                        // end
    // The last bits rarely fill a byte; what is left goes out padded with zeros.
    if (count > 0)
        data.append(char(bits & 0xFF));
    // Image data travels in blocks of at most 255 bytes, each led by its length in one byte. The
    // zero appended after the loop is the empty block that ends them.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append('\0').append(';');
    return out;
}

// The trace records a write as the word, a space and the bytes in hexadecimal; cutting six
// characters leaves the bytes.
QStringList writesAsHex(LinkRig &rig)
{
    QStringList out;
    for (const QString &e : rig.trace.matching("write "))
        out << e.mid(6);
    return out;
}

// Queues the path as the dialog's answer and runs the download. An empty path queues nothing,
// which the dialog treats as a cancelled choice. The default destination is address 255 without a
// queue.
PictureDownloadResult download(LinkRig &rig, const QString &path,
                               const DisplayParameterTexts &texts = {},
                               const devlink::Destination &to = {255, {}})
{
    if (!path.isEmpty())
        rig.dialogs.files << path;
    return DownloadPicture(rig.ctx, {texts, ChoiceFor(to)});
}

// 100 x 2: row 0 dark in column 0, row 1 dark in column 99.
QImage edgePicture()
{
    QImage image = white(100, 2);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(99, 1, qRgb(0, 0, 0));
    return image;
}

// Widened to 112 columns, column 0 covers output columns 0 and 1, column 99
// only column 111.
const char *const kEdgeBitmap = "C0000000000000000000000000000000000000000000000000000001";

// The end of every successful download in the trace: the done message stays up for its full time
// before the port is closed.
const QStringList kDoneAndClose{"flash 操作完成 2000", "pause 2000", "pause 100", "close", "pause 5"};

} // namespace

// A LinkRig and a temporary folder are made anew in each test that needs them, so no trace, dialog
// answer or file carries over to the next row.
class PictureDownloadTest : public QObject {
    Q_OBJECT
private slots:
    void sizeLimits_data();
    void sizeLimits();
    void widening_data();
    void widening();
    void wideningTakesColumnsByProportion();
    void decodesEveryFormat_data();
    void decodesEveryFormat();
    void transparentIsWhite();
    void unreadableFiles_data();
    void unreadableFiles();
    void hugeHeaderRefusedBeforeDecoding_data();
    void hugeHeaderRefusedBeforeDecoding();
    void frameSequence();
    void frameToQueueAndAddress_data();
    void frameToQueueAndAddress();
    void displayParameterBytes_data();
    void displayParameterBytes();
    void largestPictureGoesOut();
    void greyAdjustMovesTheThreshold_data();
    void greyAdjustMovesTheThreshold();
    void pictureRefusedSendsNothing_data();
    void pictureRefusedSendsNothing();
    void parameterRefusedBeforeTheFileChoice();
    void cancelledChoiceSendsNothing();
    void emptyQueueHidesThePromptFirst();
    void portFaultShownOnce_data();
    void portFaultShownOnce();
};

// 896 * 296 is exactly 265216 and still accepted; 896 * 297 is 266112 and is not. A picture of 881
// x 301 has 265181 pixels and passes, but widened to 896 columns it has 269696. The width is
// checked before the height, so 900 x 600 reports only the width.
void PictureDownloadTest::sizeLimits_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("message");   // empty: accepted
    QTest::newRow("896 x 296: the pixel limit") << QSize(896, 296) << "";
    QTest::newRow("897 x 1") << QSize(897, 1) << "图片的宽度不能大于896像素";
    QTest::newRow("560 lines") << QSize(16, 560) << "";
    QTest::newRow("561 lines") << QSize(16, 561) << "图片的高度不能大于560线";
    QTest::newRow("width before height") << QSize(900, 600) << "图片的宽度不能大于896像素";
    QTest::newRow("896 x 297") << QSize(896, 297)
                               << "这张图片太大了，图片的最大像素不能大于265216像素";
    QTest::newRow("881 x 301") << QSize(881, 301) << "";
    QTest::newRow("881 x 301 widened") << QSize(896, 301)
                                       << "这张图片太大了，图片的最大像素不能大于265216像素";
}

// An accepted size yields no message at all, which value_or turns into the empty text of the
// table.
void PictureDownloadTest::sizeLimits()
{
    QFETCH(QSize, size);
    QFETCH(QString, message);
    QCOMPARE(CheckPictureSize(size).value_or(QString()), message);
}

void PictureDownloadTest::widening_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("widened");
    QTest::newRow("100 to 112") << 100 << 112;
    QTest::newRow("96 unchanged") << 96 << 96;
    QTest::newRow("1 to 16") << 1 << 16;
    QTest::newRow("881 to 896") << 881 << 896;
}

// The widened part must not bring in dark dots: a white picture has to stay white, so all widened
// / 8 * 3 bytes are zero. For a width of 100 that is 42 bytes.
void PictureDownloadTest::widening()
{
    QFETCH(int, width);
    QFETCH(int, widened);
    const QImage out = WidenToMultipleOf16(white(width, 3));
    QCOMPARE(out.size(), QSize(widened, 3));
    QCOMPARE(PackRows(out, DarknessThreshold(0)), QByteArray(widened / 8 * 3, '\0'));
}

// Columns are repeated across the whole width and not padded at one side. The expected bytes fit
// output column x taking source column x * 100 / 112 rounded down: 1 takes 0, 2 takes 1, 110 takes
// 98 and 111 takes 99.
void PictureDownloadTest::wideningTakesColumnsByProportion()
{
    const QImage out = WidenToMultipleOf16(edgePicture());
    QCOMPARE(PackRows(out, DarknessThreshold(0)), QByteArray::fromHex(kEdgeBitmap));
    // A width of a multiple of 16 keeps every column where it was.
    QImage ninetySix = white(96, 1);
    ninetySix.setPixel(95, 0, qRgb(0, 0, 0));
    QCOMPARE(PackRows(WidenToMultipleOf16(ninetySix), DarknessThreshold(0)),
             QByteArray::fromHex("000000000000000000000001"));
}

void PictureDownloadTest::decodesEveryFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("BMP") << "logo.bmp";
    QTest::newRow("PNG") << "logo.png";
    QTest::newRow("GIF") << "logo.gif";
    QTest::newRow("JPEG") << "logo.jpg";
    QTest::newRow("icon") << "logo.ico";
}

// The size is already a multiple of 16, so the bitmap can be compared without widening. Each of
// the 16 lines is two dark bytes and two light ones.
void PictureDownloadTest::decodesEveryFormat()
{
    QFETCH(QString, name);
    const QByteArray format = name.section('.', -1).toLatin1();
    QTemporaryDir dir;
    // Left half black, right half white: survives the lossy formats too.
    QImage image = white(32, 16);
    QPainter(&image).fillRect(0, 0, 16, 16, Qt::black);
    QString path;
    // Qt has no GIF writer, so these bytes come from the function above and not from save.
    if (format == "gif") {
        writeBytes(dir.path(), name, gif(image));
        path = dir.filePath(name);
    } else {
        path = save(dir, name, image);
    }
    const LoadedPicture loaded = LoadPicture(path);
    QVERIFY2(loaded.message.isEmpty(), qPrintable(loaded.message));
    QCOMPARE(loaded.image.size(), QSize(32, 16));
    QCOMPARE(PackRows(loaded.image, DarknessThreshold(0)),
             QByteArray::fromHex(QByteArray("FFFF0000").repeated(16)));
}

// A transparent pixel holds zero in all its colours and would count as black if the alpha were
// simply dropped. Only the opaque pixel 3 may be dark, which is bit 4 of the first byte, or 10.
void PictureDownloadTest::transparentIsWhite()
{
    QTemporaryDir dir;
    QImage image(16, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(3, 0, qRgba(0, 0, 0, 255));
    const LoadedPicture loaded = LoadPicture(save(dir, "mark.png", image));
    QCOMPARE(PackRows(loaded.image, DarknessThreshold(0)), QByteArray::fromHex("1000"));
}

// Cut files must be refused as a whole and not shown in part, even when a decoder would hand back
// the lines it managed to read.
void PictureDownloadTest::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");   // empty: the file is missing
    QImage picture = white(64, 64);
    QPainter(&picture).fillRect(0, 0, 30, 64, Qt::black);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    QBuffer bmp;
    bmp.open(QIODevice::WriteOnly);
    picture.save(&bmp, "BMP");
    QTest::newRow("truncated PNG") << "cut.png" << png.data().left(png.data().size() / 2);
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    picture.save(&jpeg, "JPEG");
    QTest::newRow("truncated BMP") << "cut.bmp" << bmp.data().left(200);
    // Only the last four bytes are missing here, less than one line of pixels, and that is already
    // enough for a refusal.
    QTest::newRow("BMP short of one row") << "cut.bmp" << bmp.data().left(bmp.data().size() - 4);
    QTest::newRow("truncated JPEG") << "cut.jpg" << jpeg.data().left(jpeg.data().size() * 9 / 10);
    // About 30 bytes are headers, so what remains of the data covers fewer than two of the 64
    // lines.
    QTest::newRow("truncated GIF") << "cut.gif" << gif(picture).left(100);
    QTest::newRow("BMP header only") << "empty.bmp" << bmpHeader(16, 16);
    QTest::newRow("not a picture") << "notes.bmp" << QByteArray("台标说明\r\n");
    QTest::newRow("empty file") << "nothing.jpg" << QByteArray("");
    QTest::newRow("missing file") << "gone.bmp" << QByteArray();
}

void PictureDownloadTest::unreadableFiles()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    // A null array, not just an empty one, means that no file is written. QByteArray("") is empty
    // but not null, so that row does create a file of zero length.
    if (!bytes.isNull())
        writeBytes(dir.path(), name, bytes);
    const LoadedPicture loaded = LoadPicture(dir.filePath(name));
    QVERIFY(loaded.image.isNull());
    QCOMPARE(loaded.message, QStringLiteral("无法读取这个图片文件，文件可能已损坏或不是图片"));
}

// A header may promise far more pixels than would fit in memory, so the limits have to be applied
// before any decoding. 800 x 500 passes both side limits and fails on its 400000 pixels.
void PictureDownloadTest::hugeHeaderRefusedBeforeDecoding_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("message");
    // No pixels follow the header: decoding would have said the file is
    // unreadable, so the size messages come from the header alone.
    QTest::newRow("5000 x 100") << 5000 << 100 << "图片的宽度不能大于896像素";
    // A header the decoder itself does not believe.
    QTest::newRow("50000 x 50000") << 50000 << 50000
                                   << "无法读取这个图片文件，文件可能已损坏或不是图片";
    QTest::newRow("800 x 50000") << 800 << 50000 << "图片的高度不能大于560线";
    QTest::newRow("800 x 500") << 800 << 500 << "这张图片太大了，图片的最大像素不能大于265216像素";
}

// The image has to be null together with the message, so a caller cannot go on with a picture that
// was refused.
void PictureDownloadTest::hugeHeaderRefusedBeforeDecoding()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, message);
    QTemporaryDir dir;
    writeBytes(dir.path(), "huge.bmp", bmpHeader(width, height));
    const LoadedPicture loaded = LoadPicture(dir.filePath("huge.bmp"));
    QVERIFY(loaded.image.isNull());
    QCOMPARE(loaded.message, message);
}

// Pins the complete sequence, pauses included, for a picture of 100 x 2 with the default
// parameters. The prompt appears before the port is opened, and header and bitmap are separate
// writes with a pause around each.
void PictureDownloadTest::frameSequence()
{
    LinkRig rig;
    QTemporaryDir dir;
    const PictureDownloadResult r = download(rig, save(dir, "edge.bmp", edgePicture()));
    QVERIFY(r.sent);
    QCOMPARE(r.greyAdjustText, QStringLiteral("50"));
    // Width 14 bytes, 2 lines, offset 8, position 150, colour 48, no queue,
    // no display time; the bitmap as a second write.
    QCOMPARE(rig.trace.events,
             QStringList({"show 正在发送 …", "baud 115200", "open /dev/fake1", "pause 5",
                          "pause 10", "pause 2", "write 5A5BFF880E0002080096300000000000",
                          "pause 2", "pause 10", "pause 2",
                          QStringLiteral("write ") + QString::fromLatin1(kEdgeBitmap), "pause 2",
                          // The bitmap's 28 bytes take 2.4 ms at 115200 baud: the
                          // rest of their way before "操作完成".
                          "pause 1"})
                 + kDoneAndClose);
    QVERIFY(rig.dialogs.messages.isEmpty());
}

// The third byte of the header is the address. Queue entries follow the fixed 16 bytes, and their
// number, 0003 here, stands in the two bytes after the colour; the address is then 255.
void PictureDownloadTest::frameToQueueAndAddress_data()
{
    QTest::addColumn<QByteArray>("queue");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("header");
    QTest::newRow("one address") << QByteArray() << 7 << "5A5B07880E0002080096300000000000";
    QTest::newRow("queue") << QByteArray::fromHex("030AC8") << 255
                           << "5A5BFF880E0002080096300003000000030AC8";
}

void PictureDownloadTest::frameToQueueAndAddress()
{
    QFETCH(QByteArray, queue);
    QFETCH(int, address);
    QFETCH(QString, header);
    LinkRig rig;
    QTemporaryDir dir;
    QVERIFY(download(rig, save(dir, "edge.bmp", edgePicture()), {},
                     devlink::Destination{quint8(address), queue})
                .sent);
    QCOMPARE(writesAsHex(rig), QStringList({header, QString::fromLatin1(kEdgeBitmap)}));
}

// Numbers go out with the high byte first. Position 590 becomes 024E, and the display time takes
// three bytes, so 60000 becomes 00EA60 and 300 becomes 00012C. Brightness and background share the
// single byte after the position.
void PictureDownloadTest::displayParameterBytes_data()
{
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("background");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("header");
    QTest::newRow("largest values") << "255" << "590" << 0 << 0 << "60000"
                                    << "5A5BFF880E0002FF024E000000" "00EA60";
    QTest::newRow("light yellow on black") << "8" << "150" << 4 << 16 << "0"
                                           << "5A5BFF880E00020800966D0000000000";
    QTest::newRow("darkest, grey cover") << "0" << "70" << 3 << 14 << "300"
                                         << "5A5BFF880E00020000466E000000012C";
}

// Only the first write is compared, since these parameters belong to the header and leave the
// bitmap alone.
void PictureDownloadTest::displayParameterBytes()
{
    QFETCH(QString, offset);
    QFETCH(QString, position);
    QFETCH(int, brightness);
    QFETCH(int, background);
    QFETCH(QString, seconds);
    QFETCH(QString, header);
    LinkRig rig;
    QTemporaryDir dir;
    DisplayParameterTexts texts;
    texts.horizontalOffset = offset;
    texts.verticalPosition = position;
    texts.brightness = brightness;
    texts.background = background;
    texts.displaySeconds = seconds;
    QVERIFY(download(rig, save(dir, "edge.bmp", edgePicture()), texts).sent);
    QCOMPARE(writesAsHex(rig).first(), header);
}

// The widest line is 112 bytes, or 70, and 296 lines are 0128, which needs both bytes of the line
// count. The single dark pixel in the last corner sets the final bit, so a lost or doubled block
// would show.
void PictureDownloadTest::largestPictureGoesOut()
{
    LinkRig rig;
    QTemporaryDir dir;
    QImage image = white(896, 296);
    image.setPixel(895, 295, qRgb(0, 0, 0));
    QVERIFY(download(rig, save(dir, "full.png", image)).sent);
    const QByteArray written = rig.port().written();
    QCOMPARE(written.left(16), hex("5A 5B FF 88 70 01 28 08 00 96 30 00 00 00 00 00"));
    QByteArray bitmap(112 * 296, '\0');
    bitmap[bitmap.size() - 1] = char(0x01);
    QCOMPARE(written.mid(16), bitmap);
    // Blocks of at most 64 bytes after the header.
    QCOMPARE(rig.port().writes.size(), 1 + 33152 / 64);
}

// The text handed back for the box is not always the number used: an empty box is filled with 0,
// while a lone minus sign stays as typed although it counts as 0.
void PictureDownloadTest::greyAdjustMovesTheThreshold_data()
{
    QTest::addColumn<QString>("grey");
    QTest::addColumn<QString>("boxAfter");
    QTest::addColumn<QString>("bitmap");
    // One pixel of grey 200 (C8C8C8): dark below the threshold D64000, light
    // below ADA000 (-650).
    QTest::newRow("0") << "0" << "0" << "8000";
    QTest::newRow("-650") << "-650" << "-650" << "0000";
    QTest::newRow("empty box counts as 0") << "" << "0" << "8000";
    QTest::newRow("a lone sign counts as 0") << "-" << "-" << "8000";
}

// The bitmap is the last write and just two bytes long, so the grey pixel alone decides between
// 8000 and 0000.
void PictureDownloadTest::greyAdjustMovesTheThreshold()
{
    QFETCH(QString, grey);
    QFETCH(QString, boxAfter);
    QFETCH(QString, bitmap);
    LinkRig rig;
    QTemporaryDir dir;
    QImage image = white(16, 1);
    image.setPixel(0, 0, qRgb(200, 200, 200));
    DisplayParameterTexts texts;
    texts.greyAdjust = grey;
    const PictureDownloadResult r = download(rig, save(dir, "grey.png", image), texts);
    QVERIFY(r.sent);
    QCOMPARE(r.greyAdjustText, boxAfter);
    QCOMPARE(writesAsHex(rig).last(), bitmap);
}

void PictureDownloadTest::pictureRefusedSendsNothing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("message");
    QTest::newRow("897 x 1") << QSize(897, 1) << "图片的宽度不能大于896像素";
    QTest::newRow("16 x 561") << QSize(16, 561) << "图片的高度不能大于560线";
    QTest::newRow("896 x 297") << QSize(896, 297)
                               << "这张图片太大了，图片的最大像素不能大于265216像素";
    // Under the limit as chosen, over it once widened to 896 columns.
    QTest::newRow("881 x 301") << QSize(881, 301)
                               << "这张图片太大了，图片的最大像素不能大于265216像素";
}

// The prompt is already showing when the picture is loaded, so it must be hidden before the
// message appears. The sizes are refused without an icon and before any port is created.
void PictureDownloadTest::pictureRefusedSendsNothing()
{
    QFETCH(QSize, size);
    QFETCH(QString, message);
    LinkRig rig;
    QTemporaryDir dir;
    const PictureDownloadResult r =
        download(rig, save(dir, "big.png", white(size.width(), size.height())));
    QVERIFY(!r.sent);
    QCOMPARE(rig.trace.events,
             QStringList({"show 正在发送 …", "hide", QStringLiteral("message |") + message}));
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::None);
    QVERIFY(rig.ports.created.isEmpty());
}

// Offset 300 does not fit the single byte it is sent in. The refusal comes before the prompt and
// the dialog: the trace holds just the message, and the queued path is still waiting.
void PictureDownloadTest::parameterRefusedBeforeTheFileChoice()
{
    LinkRig rig;
    QTemporaryDir dir;
    DisplayParameterTexts texts;
    texts.horizontalOffset = QStringLiteral("300");
    const QString path = save(dir, "edge.bmp", edgePicture());
    const PictureDownloadResult r = download(rig, path, texts);
    QVERIFY(!r.sent);
    QCOMPARE(rig.trace.events,
             QStringList{QStringLiteral("message 错误|水平偏移必须为0-255之间的整数")});
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::Error);
    QCOMPARE(rig.dialogs.files, QStringList{path});   // no file was asked for
}

// The empty grey box is turned into 0 even though no picture was chosen, so the result's text has
// to be used whether or not anything was sent.
void PictureDownloadTest::cancelledChoiceSendsNothing()
{
    LinkRig rig;
    DisplayParameterTexts texts;
    texts.greyAdjust = QString();
    const PictureDownloadResult r = download(rig, QString(), texts);
    QVERIFY(!r.sent);
    QCOMPARE(r.greyAdjustText, QStringLiteral("0"));
    QVERIFY(rig.trace.events.isEmpty());
    QVERIFY(rig.ports.created.isEmpty());
}

// Calls DownloadPicture directly because the helper builds its choice from a finished destination,
// and an empty queue never becomes one. The message has the error icon, unlike the refusals of a
// picture.
void PictureDownloadTest::emptyQueueHidesThePromptFirst()
{
    LinkRig rig;
    QTemporaryDir dir;
    rig.dialogs.files << save(dir, "edge.bmp", edgePicture());
    const PictureDownloadResult r = DownloadPicture(rig.ctx, {{}, EmptyQueueChoice()});
    QVERIFY(!r.sent);
    QCOMPARE(rig.trace.events,
             QStringList({"show 正在发送 …", "hide",
                          QStringLiteral("message |") + devlink::kQueueEmptyText}));
    QCOMPARE(rig.dialogs.messages.first().icon, platform::MessageIcon::Error);
    QVERIFY(rig.ports.created.isEmpty());
}

// The first row fails on opening and writes nothing. In the second the port disappears after one
// write, so the header has gone out and the bitmap has not.
void PictureDownloadTest::portFaultShownOnce_data()
{
    QTest::addColumn<int>("openFault");
    QTest::addColumn<int>("failAfterWrites");
    QTest::addColumn<int>("writes");
    QTest::newRow("port busy") << int(platform::FaultPortInUse) << -1 << 0;
    QTest::newRow("gone after the header") << int(platform::FaultNone) << 1 << 1;
}

// Whichever step fails, the operator sees one dialog, the port ends up closed and the prompt
// hidden. No flash may appear, because that would announce a completed download.
void PictureDownloadTest::portFaultShownOnce()
{
    QFETCH(int, openFault);
    QFETCH(int, failAfterWrites);
    QFETCH(int, writes);
    LinkRig rig;
    rig.ports.setup = [&](FakeSerialPort &p) {
        p.openFault = openFault;
        p.failAfterWrites = failAfterWrites;
    };
    QTemporaryDir dir;
    const PictureDownloadResult r = download(rig, save(dir, "edge.bmp", edgePicture()));
    QVERIFY(!r.sent);
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages.first().title, operation::kSerialErrorTitle);
    QCOMPARE(rig.port().writes.size(), writes);
    QVERIFY(!rig.port().isOpen());
    QVERIFY(!rig.prompts.visible);
    QVERIFY(rig.trace.matching("flash").isEmpty());
}

QTEST_MAIN(PictureDownloadTest)
#include "test_picture_download.moc"
