// What the virtual device keeps from the picture commands: the static
// picture (0x88), the move or recolour of what it holds (0x8B) and the
// picture-text slots (0x81), fed in random-sized pieces as a line delivers them.

#include "link/command_frame.h"
#include "link/hex_text.h"
#include "platform/gbk_codec.h"
#include "sim/device_bus.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace sim;

// Makes the type known to Qt's meta-type system, through which addColumn and QFETCH carry the
// values of a row. It has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(devlink::Destination)

namespace {

// QString::remove changes the string in place, so it works on a copy and the caller's text stays
// as it is.
QByteArray hex(const QString &text)
{
    return devlink::fromHexText(QString(text).remove(QLatin1Char(' ')));
}

// The pieces of one call share startMs. Silence can therefore not cut a frame in two, and the
// times the device notes, such as shownMs, equal startMs exactly.
void feedPieces(DeviceBus &bus, const QByteArray &bytes, quint32 seed, qint64 startMs)
{
    QRandomGenerator rng(seed);
    for (int at = 0; at < bytes.size();) {
        const int piece = qMin(int(bytes.size()) - at, 1 + int(rng.bounded(23)));
        // The speed must agree with the baud code that device() leaves at its default, or the bus
        // would deliver nothing to the device.
        bus.feed(bytes.mid(at, piece), 115200, startMs);
        at += piece;
    }
}

// With neither an address nor a queue set, the frame is for every device.
devlink::Destination broadcast()
{
    return devlink::Destination{};
}

devlink::Destination single(quint8 address)
{
    devlink::Destination d;
    d.address = address;
    return d;
}

// One byte for each address, so hex("0305") names devices 3 and 5.
devlink::Destination queue(const QByteArray &addresses)
{
    devlink::Destination d;
    d.queueAddresses = addresses;
    return d;
}

DeviceConfig device(quint8 address)
{
    DeviceConfig c;
    c.address = address;
    return c;
}

// The casts cut off silently: offset and colour must lie within 0 to 255, the line within 0 to
// 65535.
devlink::StaticPlacement placement(int offset, int line, int colour)
{
    devlink::StaticPlacement p;
    p.horizontalOffset = quint8(offset);
    p.verticalPosition = quint16(line);
    p.colour = quint8(colour);
    return p;
}

// n cells of distinct bytes, so that a cell out of place shows.
QByteArray cellBytes(int cells, bool small)
{
    QByteArray out;
    // A small cell takes 128 bytes, a large one 288. Multiples of 37 alone repeat after 256 bytes,
    // which would make small cells 0 and 2 equal. Adding the cell number shifts each cell's
    // pattern: the second small cell starts with 129, the second large one with 161. As these
    // steps are odd, cells differ for any count used here.
    const int perCell = small ? 128 : 288;
    for (int i = 0; i < cells * perCell; ++i)
        out.append(char(quint8((i * 37 + i / perCell) & 0xFF)));
    return out;
}

// The payload is the cells followed by a tail that repeats the count and carries a mark for each
// cell; fromPicture decides which kind of mark.
QByteArray slotFrame(const devlink::Destination &to, const devlink::PictureTextSlot &slot,
                     const QByteArray &cells, bool fromPicture)
{
    return devlink::PictureTextHeader(to, slot)
        + devlink::PictureTextPayload(cells, slot.cellCount, fromPicture);
}

} // namespace

class PictureCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void staticPicture_data();
    void staticPicture();
    void staticPictureReplacesStaticText();
    void displayParameters_data();
    void displayParameters();
    void displayParametersWithNothingHeld();
    void pictureTextSlot_data();
    void pictureTextSlot();
    void slotStoredAgain();
    void garbledSlotTail_data();
    void garbledSlotTail();
};

void PictureCommandsTest::staticPicture_data()
{
    QTest::addColumn<devlink::Destination>("to");
    // Widths are multiples of 8, since the test works out the bitmap's size as width / 8 * height.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("held");
    // The panel's defaults: offset 8, line 150, "⒉字符较亮" with "⒘无背景全透明" (48).
    QTest::newRow("broadcast, panel defaults") << broadcast() << 16 << 2 << 8 << 150 << 48 << 0 << true;
    QTest::newRow("own address, yellow on black, 60000 s")
        << single(5) << 32 << 3 << 255 << 590 << 109 << 60000 << true;
    // The device under test has address 5, so a queue counts only if 5 is in it: 3 5 is taken, 3 6
    // in the next row is not.
    QTest::newRow("queue 3 5") << queue(hex("0305")) << 48 << 1 << 0 << 0 << 0x46 << 10 << true;
    QTest::newRow("queue without us") << queue(hex("0306")) << 16 << 2 << 8 << 150 << 48 << 0 << false;
    QTest::newRow("another address") << single(6) << 16 << 2 << 8 << 150 << 48 << 0 << false;
}

void PictureCommandsTest::staticPicture()
{
    QFETCH(devlink::Destination, to);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, offset);
    QFETCH(int, line);
    QFETCH(int, colour);
    QFETCH(int, seconds);
    QFETCH(bool, held);
    DeviceBus bus;
    bus.add(device(5));
    QByteArray bitmap;
    // The bytes begin 80, 41, 22, 13 and do not repeat within the sizes used, at most 12 bytes, so
    // lost or swapped bytes show up.
    for (int i = 0; i < width / 8 * height; ++i)
        bitmap.append(char(quint8((0x80 >> (i % 8)) | i)));
    feedPieces(bus, devlink::StaticPictureHeader(to, width, quint16(height), placement(offset, line, colour),
                                                 quint16(seconds)) + bitmap, 7, 2000);
    const StaticCaption &c = bus.device(0).state().still;
    // A frame for somebody else must leave the device with nothing held, so there are no further
    // fields to compare.
    if (!held) {
        QCOMPARE(int(c.kind), int(StaticCaption::None));
        return;
    }
    QCOMPARE(int(c.kind), int(StaticCaption::Picture));
    // Held in bytes, as in the header, while widthDots() gives the dots back: 48 dots are 6 bytes.
    QCOMPARE(c.widthBytes, width / 8);
    QCOMPARE(c.height, height);
    QCOMPARE(c.widthDots(), width);
    QCOMPARE(c.heightDots(), height);
    QCOMPARE(c.hoffset, offset);
    QCOMPARE(c.vpos, line);
    QCOMPARE(int(c.colour), colour);
    QCOMPARE(c.seconds, seconds);
    QCOMPARE(c.bitmap, bitmap);
    QCOMPARE(c.shownMs, qint64(2000));
    // Zero seconds means no timed close, kept as -1. Otherwise the time counts from when the
    // picture was shown: 10 s give 2000 + 10000 = 12000.
    QCOMPARE(c.closeAtMs, seconds ? 2000 + seconds * 1000LL : qint64(-1));
    QCOMPARE(bus.device(0).state().malformed, quint32(0));
}

void PictureCommandsTest::staticPictureReplacesStaticText()
{
    DeviceBus bus;
    bus.add(device(5));
    const QByteArray codes = platform::toGbk(QStringLiteral("台标"));
    devlink::StaticTextOptions text;
    text.verticalPosition = 100;
    // Would close the text at 30000 ms; it is set so that a close time left over from the text can
    // be noticed.
    text.autoCloseSeconds = 30;
    feedPieces(bus, devlink::StaticTextHeader(broadcast(), text, quint16(codes.size())) + codes, 1, 0);
    QCOMPARE(int(bus.device(0).state().still.kind), int(StaticCaption::Text));
    // 16 dots by one line are two bytes, A5 5A, and zero seconds asks for no timed close.
    feedPieces(bus, devlink::StaticPictureHeader(broadcast(), 16, 1, placement(4, 40, 0x06), 0) + hex("A55A"),
               2, 500);
    const StaticCaption &c = bus.device(0).state().still;
    QCOMPARE(int(c.kind), int(StaticCaption::Picture));
    QCOMPARE(c.codes, QByteArray());
    QCOMPARE(c.bitmap, hex("A55A"));
    QCOMPARE(c.closeAtMs, qint64(-1));   // the text's timed close went with it
}

void PictureCommandsTest::displayParameters_data()
{
    QTest::addColumn<devlink::Destination>("to");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("colour");
    QTest::addColumn<bool>("applies");
    QTest::newRow("broadcast, darkest grey cover") << broadcast() << 200 << 400 << 0x65 << true;
    QTest::newRow("own address, light yellow on green") << single(5) << 0 << 590 << 113 << true;
    QTest::newRow("queue 3 5 7") << queue(hex("030507")) << 16 << 0 << 82 << true;
    QTest::newRow("queue without us") << queue(hex("0307")) << 16 << 0 << 82 << false;
}

void PictureCommandsTest::displayParameters()
{
    QFETCH(devlink::Destination, to);
    QFETCH(int, offset);
    QFETCH(int, line);
    QFETCH(int, colour);
    QFETCH(bool, applies);
    DeviceBus bus;
    bus.add(device(5));
    const QByteArray bitmap = hex("8001 F00F");
    // The picture the command acts on: shown at 1000 for 20 s, so due to close at 21000.
    feedPieces(bus, devlink::StaticPictureHeader(broadcast(), 16, 2, placement(8, 150, 48), 20) + bitmap, 3, 1000);
    // The header, then the queue as a write of its own.
    feedPieces(bus, devlink::StaticDisplayParametersHeader(to, placement(offset, line, colour))
                        + devlink::QueueBlock(to), 4, 5000);
    const StaticCaption &c = bus.device(0).state().still;
    QCOMPARE(int(c.kind), int(StaticCaption::Picture));
    // A device that is not addressed must still have the values the picture came with.
    QCOMPARE(c.hoffset, applies ? offset : 8);
    QCOMPARE(c.vpos, applies ? line : 150);
    QCOMPARE(int(c.colour), applies ? colour : 48);
    // The picture itself and its display time stay as they were.
    QCOMPARE(c.bitmap, bitmap);
    QCOMPARE(c.widthBytes, 2);
    QCOMPARE(c.height, 2);
    QCOMPARE(c.seconds, 20);
    QCOMPARE(c.shownMs, qint64(1000));
    // Still counted from 1000. Had the command at 5000 restarted the display time, this would be
    // 25000.
    QCOMPARE(c.closeAtMs, qint64(21000));
    // Read back (no scrolling caption, so the 39 bytes alone): width in bytes,
    // height, offset, line, colour at P28 to P34.
    QByteArray readBack;
    readBack.append(char(2));
    // The length is given because the first byte is zero; without it the text would end there and
    // the array would be empty.
    readBack.append(QByteArray("\x00\x02", 2));
    readBack.append(char(quint8(applies ? offset : 8)));
    // The line takes two bytes, the high one first: 400 is 01 90 and 590 is 02 4E.
    readBack.append(char(quint8((applies ? line : 150) >> 8)));
    readBack.append(char(quint8((applies ? line : 150) & 0xFF)));
    readBack.append(char(quint8(applies ? colour : 48)));
    QCOMPARE(bus.device(0).captionInfoBody(6000).mid(28, 7), readBack);
}

void PictureCommandsTest::displayParametersWithNothingHeld()
{
    DeviceBus bus;
    bus.add(device(5));
    feedPieces(bus, devlink::StaticDisplayParametersHeader(broadcast(), placement(200, 400, 0x65)), 5, 0);
    const DeviceState &s = bus.device(0).state();
    // The frame itself is good and counts as heard; it only finds nothing to change.
    QCOMPARE(s.framesHeard, quint32(1));
    QCOMPARE(int(s.still.kind), int(StaticCaption::None));
    QCOMPARE(s.still.hoffset, 0);
    QCOMPARE(s.still.vpos, 150);
    QCOMPARE(int(s.still.colour), 0);
    // A picture sent afterwards shows at its own place.
    feedPieces(bus, devlink::StaticPictureHeader(broadcast(), 16, 1, placement(8, 150, 48), 0) + hex("FFFF"), 6, 10);
    // s refers to the device's live state, so it shows the new picture without being fetched
    // again.
    QCOMPARE(s.still.hoffset, 8);
    QCOMPARE(s.still.vpos, 150);
    QCOMPARE(int(s.still.colour), 48);
}

void PictureCommandsTest::pictureTextSlot_data()
{
    QTest::addColumn<bool>("small");
    QTest::addColumn<int>("slotNumber");
    QTest::addColumn<int>("cells");
    QTest::addColumn<bool>("fromPicture");
    QTest::addColumn<bool>("show");
    // Rows cover both ends of the slot range, 1 and 30, and with 41 large and 94 small cells the
    // long payloads, 11808 and 12032 bytes.
    QTest::newRow("large text in slot 1, shown") << false << 1 << 1 << false << true;
    QTest::newRow("large picture in slot 7") << false << 7 << 2 << true << false;
    QTest::newRow("41 large cells in slot 30, shown") << false << 30 << 41 << false << true;
    QTest::newRow("small picture in slot 30, shown") << true << 30 << 4 << true << true;
    QTest::newRow("94 small cells in slot 12") << true << 12 << 94 << false << false;
}

void PictureCommandsTest::pictureTextSlot()
{
    QFETCH(bool, small);
    QFETCH(int, slotNumber);
    QFETCH(int, cells);
    QFETCH(bool, fromPicture);
    QFETCH(bool, show);
    DeviceBus bus;
    bus.add(device(5));
    // Something scrolling before, so that "not shown" can be seen.
    const QByteArray codes = platform::toGbk(QStringLiteral("新闻"));
    // Sent at 100 and the slot at 3000, so startedMs tells which of the two is scrolling.
    feedPieces(bus, devlink::ScrollTextHeader(broadcast(), devlink::kScrollRefresh)
                        + devlink::ScrollTextSizeBlock(0, quint16(codes.size())) + codes, 8, 100);
    devlink::PictureTextSlot slot;
    slot.cellCount = quint8(cells);
    slot.small = small;
    slot.slotNumber = slotNumber;
    slot.showAtOnce = show;
    const QByteArray bitmap = cellBytes(cells, small);
    feedPieces(bus, slotFrame(queue(hex("05")), slot, bitmap, fromPicture), 9, 3000);
    const DeviceState &s = bus.device(0).state();
    QCOMPARE(s.malformed, quint32(0));
    // pictureSlots is indexed by size first, 0 for large and 1 for small, then by slot number less
    // one: slot 30 is at 29.
    const int size = small ? 1 : 0;
    const PictureSlot &stored = s.pictureSlots[size][slotNumber - 1];
    QCOMPARE(stored.count, cells);
    QCOMPARE(stored.cells, bitmap);
    QCOMPARE(stored.fromPicture, fromPicture);
    // Nothing else filled.
    int filled = 0;
    // Goes through both sizes, so a slot stored under the wrong size or number is found as well.
    for (const auto &sizes : s.pictureSlots)
        for (const PictureSlot &p : sizes)
            filled += p.isEmpty() ? 0 : 1;
    QCOMPARE(filled, 1);
    // Showing at once replaces the scrolling text: its codes are emptied and the caption points to
    // the slot, counted from 0.
    if (show) {
        QCOMPARE(s.caption.slot, slotNumber - 1);
        QCOMPARE(s.caption.size, size);
        QCOMPARE(s.caption.codes, QByteArray());
        QCOMPARE(s.caption.startedMs, qint64(3000));
    } else {
        // -1 stands for a caption that comes from no slot. The old text goes on with its start
        // time untouched.
        QCOMPARE(s.caption.slot, -1);
        QCOMPARE(s.caption.codes, codes);
        QCOMPARE(s.caption.startedMs, qint64(100));
    }
}

void PictureCommandsTest::slotStoredAgain()
{
    // Large slot 3 first holds two text cells, then one picture cell; small
    // slot 3 is a slot of its own.
    DeviceBus bus;
    bus.add(device(5));
    devlink::PictureTextSlot slot;
    slot.slotNumber = 3;
    slot.cellCount = 2;
    feedPieces(bus, slotFrame(broadcast(), slot, cellBytes(2, false), false), 10, 0);
    slot.small = true;
    slot.cellCount = 1;
    // Same number but the other size; if both sizes shared one store, this would overwrite the two
    // large cells.
    feedPieces(bus, slotFrame(broadcast(), slot, QByteArray(128, '\x3C'), true), 11, 10);
    slot.small = false;
    // cellCount is still 1 from the step before, which fits the 288 bytes of one large cell.
    feedPieces(bus, slotFrame(broadcast(), slot, QByteArray(288, '\x81'), true), 12, 20);
    const DeviceState &s = bus.device(0).state();
    QCOMPARE(s.pictureSlots[0][2].count, 1);
    // 288 bytes and not 576 or more: storing again replaces the old cells and leaves no rest of
    // the longer content.
    QCOMPARE(s.pictureSlots[0][2].cells, QByteArray(288, '\x81'));
    QVERIFY(s.pictureSlots[0][2].fromPicture);
    QCOMPARE(s.pictureSlots[1][2].count, 1);
    QCOMPARE(s.pictureSlots[1][2].cells, QByteArray(128, '\x3C'));
    QCOMPARE(s.malformed, quint32(0));
}

void PictureCommandsTest::garbledSlotTail_data()
{
    QTest::addColumn<int>("at");       // index into the tail after the cells
    QTest::addColumn<int>("value");
    // Two large text cells: 01 02 02 A1 F2 A1 EE A1 EE.
    QTest::newRow("first byte not 01") << 0 << 0x02;
    QTest::newRow("count differs") << 1 << 0x03;
    QTest::newRow("second count differs") << 2 << 0x01;
    // Index 4 is the second byte of A1 F2, the mark that stands once before the marks of the
    // cells.
    QTest::newRow("no ◎") << 4 << 0xF3;
    QTest::newRow("mark of neither kind") << 6 << 0xF0;
    // Index 8 lies in the mark of the second cell, so the first cell still says text and the two
    // disagree.
    QTest::newRow("marks of both kinds") << 8 << 0xF5;
}

void PictureCommandsTest::garbledSlotTail()
{
    QFETCH(int, at);
    QFETCH(int, value);
    DeviceBus bus;
    bus.add(device(5));
    devlink::PictureTextSlot slot;
    slot.slotNumber = 4;
    slot.cellCount = 1;
    // Gives slot 4 a known content, so that a garbled frame overwriting or clearing it can be
    // seen.
    feedPieces(bus, slotFrame(broadcast(), slot, QByteArray(288, '\x11'), false), 13, 0);
    slot.cellCount = 2;
    // Asks for the slot to be shown, as otherwise the caption would stay empty even if the frame
    // were accepted.
    slot.showAtOnce = true;
    QByteArray frame = slotFrame(broadcast(), slot, cellBytes(2, false), false);
    // The tail for two cells has 1 + 1 + 1 + 2 + 2 * 2 = 9 bytes.
    const int tailAt = int(frame.size()) - 9;
    // Checks that the tail lies where the indexes of the rows expect it, before a byte is changed.
    QCOMPARE(frame.mid(tailAt), hex("010202A1F2A1EEA1EE"));
    frame[tailAt + at] = char(quint8(value));
    feedPieces(bus, frame, 14, 10);
    // Taken as a garbled frame: the slot keeps what it had and nothing scrolls.
    const DeviceState &s = bus.device(0).state();
    // Exactly one frame is counted as malformed; the good one before it must not add to the
    // number.
    QCOMPARE(s.malformed, quint32(1));
    QCOMPARE(s.pictureSlots[0][3].count, 1);
    QCOMPARE(s.pictureSlots[0][3].cells, QByteArray(288, '\x11'));
    QCOMPARE(s.caption.slot, -1);
}

QTEST_MAIN(PictureCommandsTest)
#include "test_picture_commands.moc"
