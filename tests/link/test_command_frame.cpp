/*
 * Pins the exact bytes of the commands sent to devices and checks that FrameLength finds where
 * such a command ends. The builder tests hold pairs of built and expected bytes, with the same
 * three destinations used throughout: all devices, address 37 and a queue of addresses. Some
 * headers carry the queue's addresses themselves, while others give just their number and need
 * QueueBlock sent after them. The measuring tests join headers, queue blocks and payloads in
 * sending order and feed them to FrameLength. It returns the length of a whole frame, 0 for one
 * still incomplete and -1 for bytes that cannot be a frame.
 */
#include "link/command_frame.h"
#include "link/device_text_encoding.h"
#include "link/hex_text.h"

#include <QTest>

using namespace devlink;

namespace {

QByteArray hex(const char *text)
{
    // fromHex skips characters that are not hex digits, so spaces are allowed. The expected
    // strings below are often split into adjacent literals, which the compiler joins, to set their
    // fields apart.
    return QByteArray::fromHex(text);
}

const Destination kBroadcast{255, {}};
const Destination kAddress37{37, {}};
// A queue is sent to address 255 as well; what tells it from a broadcast is the non-empty list,
// here 3, 10 and 200. The length is given explicitly so that an address of 0 could not end the
// list early.
const Destination kQueue{255, QByteArray("\x03\x0A\xC8", 3)};

ScrollParameters defaultScroll()
{
    ScrollParameters p;
    // The index goes out raised by 2: 24 becomes 1A, which is 26.
    p.repetitionsIndex = 24;   // endless
    p.verticalPosition = 555;
    p.brightness = 2;
    p.barEffect = 4;
    p.barAbove = 10;
    p.barBelow = 25;
    p.speed = 11;
    // Sent times four, so 1 becomes 04.
    p.horizontalOffset = 1;
    p.store = true;
    p.pauseSeconds = 30;
    return p;
}

// Values chosen to be told apart in the bytes: 590 is 024E and 60000 is EA60, both high byte
// first. Brightness 2 and background 6 share one byte, 46.
StaticTextOptions staticOptions()
{
    StaticTextOptions o;
    o.fontCode = 1;
    o.lineSpacing = 5;
    o.horizontalOffset = 3;
    o.verticalPosition = 590;
    o.brightness = 2;
    o.background = 6;
    o.storeAsBoot = true;
    o.autoCloseSeconds = 60000;
    return o;
}

// Shared by the static picture and the display parameters, whose headers both write offset,
// two-byte position and colour in this order.
StaticPlacement placement(quint8 offset, quint16 position, quint8 colour)
{
    StaticPlacement p;
    p.horizontalOffset = offset;
    p.verticalPosition = position;
    p.colour = colour;
    return p;
}

PictureTextSlot slot(quint8 cells, bool small, int number, bool show)
{
    PictureTextSlot s;
    s.cellCount = cells;
    s.small = small;
    // Slots count from 1 here and from 0 in the frame: 7 is sent as 06 and 30 as 1D.
    s.slotNumber = number;
    s.showAtOnce = show;
    return s;
}

} // namespace

// The tests that build bytes compare them as spaced hex text, so a failure shows which byte
// differs. The measuring tests compare lengths only.
class CommandFrameTest : public QObject
{
    Q_OBJECT

private slots:
    void buildsFixedCommands_data();
    void buildsFixedCommands();
    void honoursDestination_data();
    void honoursDestination();
    void buildsParameterBlocks_data();
    void buildsParameterBlocks();
    void buildsPayloads_data();
    void buildsPayloads();
    void knowsDiagnosticReplyLengths_data();
    void knowsDiagnosticReplyLengths();
    void measuresWholeFrames_data();
    void measuresWholeFrames();
    void refusesWhatIsNoFrame_data();
    void refusesWhatIsNoFrame();
};

void CommandFrameTest::buildsFixedCommands_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    // A frame opens with the mark 5A 5B, then the address and the command code: here FF for all
    // devices and code 10.
    QTest::newRow("read version, channel 1") << ReadVersionCommand(1) << hex("5A5BFF100102");
    QTest::newRow("read address, channel 0") << ReadAddressCommand(0) << hex("5A5BFF120000");
    QTest::newRow("read caption info at 5") << ReadCaptionInfoCommand(5) << hex("5A5B0584FE");
    // Code 90 is also used by the font library erase below, with one byte after it instead of two,
    // so the code alone does not settle a frame's length.
    QTest::newRow("read static glyph at 5") << ReadStaticGlyphCommand(5) << hex("5A5B05905509");
    QTest::newRow("diagnostic 2") << DiagnosticCommand(2) << hex("5A5BFF8902");
    // The 5 is the new address and travels as data; the frame itself goes to FF.
    QTest::newRow("write address 5") << WriteAddressCommand(5) << hex("5A5BFF110005");
    // The argument is the number of a rate, not the rate: 3 stands for 9600 and 7 for 115200.
    QTest::newRow("baud 9600") << BaudCommand(3) << hex("5A5BFF177703");
    QTest::newRow("baud 115200") << BaudCommand(7) << hex("5A5BFF177707");
    QTest::newRow("delete boot captions") << DeleteBootCaptionsCommand() << hex("5A5BFF150600");
    // The probe puts the address asked for in the address byte, so 4 gives 04 right after the
    // mark.
    QTest::newRow("probe 4") << ScanProbeCommand(4) << hex("5A5B04160102");
    QTest::newRow("outline on") << VideoBackgroundCommand(10) << hex("5A5BFF140A");
    QTest::newRow("erase font library") << EraseFontLibraryCommand() << hex("5A5BFF9000");
    QTest::newRow("font block 0") << FontBlockHeader(0) << hex("5A5BFF9100");
    // The block number is a plain byte: 50 is 32 in hex.
    QTest::newRow("font block 50") << FontBlockHeader(50) << hex("5A5BFF9132");
}

void CommandFrameTest::buildsFixedCommands()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    QCOMPARE(built.toHex(' '), expected.toHex(' '));
}

void CommandFrameTest::honoursDestination_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    // Display function: one write, the queue included.
    QTest::newRow("endless scroll, broadcast")
        << DisplayFunctionCommand(kBroadcast, 17) << hex("5A5BFF13001100");
    // Address 37 is 25 in hex and takes the place of FF; the rest equals the broadcast frame, with
    // a queue count of 00.
    QTest::newRow("endless scroll, 37")
        << DisplayFunctionCommand(kAddress37, 17) << hex("5A5B2513001100");
    // The last byte of the broadcast form is the queue count. It becomes 03 and the three
    // addresses follow in the same write.
    QTest::newRow("endless scroll, queue")
        << DisplayFunctionCommand(kQueue, 17) << hex("5A5BFF13001103030AC8");
    QTest::newRow("cancel pause, queue of 3 and 7")
        << DisplayFunctionCommand(Destination{255, QByteArray("\x03\x07", 2)}, 8)
        << hex("5A5BFF130008020307");

    // Boot display set: the queue goes as a write of its own.
    QTest::newRow("static only, not saved, broadcast")
        << BootDisplaySetHeader(kBroadcast, false, 2) << hex("5A5BFF13000200");
    QTest::newRow("scroll only, saved, 37")
        << BootDisplaySetHeader(kAddress37, true, 1) << hex("5A5B2513010100");
    // Ends with the count 03 and no addresses, since QueueBlock supplies them. Code 13 is shared
    // with the display function, whose frame does include them.
    QTest::newRow("all off, saved, queue")
        << BootDisplaySetHeader(kQueue, true, 0) << hex("5A5BFF13010003");

    QTest::newRow("captions on, broadcast")
        << CaptionsSwitchHeader(kBroadcast, true) << hex("5A5BFF190100");
    QTest::newRow("captions off, 37")
        << CaptionsSwitchHeader(kAddress37, false) << hex("5A5B25190000");
    // The switch is 00 for off, and again the count closes the header without the addresses.
    QTest::newRow("captions off, queue")
        << CaptionsSwitchHeader(kQueue, false) << hex("5A5BFF190003");

    QTest::newRow("restart, broadcast") << RestartHeader(kBroadcast) << hex("5A5BFF150500");
    QTest::newRow("restart, 5") << RestartHeader(Destination{5, {}}) << hex("5A5B05150500");
    // Code 15 also serves the deletion of boot captions; the byte after it, 05 here and 06 there,
    // makes the difference.
    QTest::newRow("restart, queue") << RestartHeader(kQueue) << hex("5A5BFF150503");

    QTest::newRow("scroll text refresh, broadcast")
        << ScrollTextHeader(kBroadcast, kScrollRefresh) << hex("5A5BFF220000");
    QTest::newRow("scroll text append, 37")
        << ScrollTextHeader(kAddress37, kScrollAppend) << hex("5A5B25220001");
    // Here the count comes before the refresh or append byte and the addresses come after it: 03,
    // 00, 03 0A C8.
    QTest::newRow("scroll text refresh, queue")
        << ScrollTextHeader(kQueue, kScrollRefresh) << hex("5A5BFF220300030AC8");

    QTest::newRow("scroll parameters, 5")
        << ScrollParametersHeader(Destination{5, {}}) << hex("5A5B052000");
    QTest::newRow("scroll parameters, broadcast")
        << ScrollParametersHeader(kBroadcast) << hex("5A5BFF2000");
    // Count and addresses come directly after the code, so ScrollParametersBlock can follow
    // unchanged for any destination.
    QTest::newRow("scroll parameters, queue")
        << ScrollParametersHeader(kQueue) << hex("5A5BFF2003030AC8");

    // After the count 00 come font 01, spacing 05, offset 03, position 024E, the shared byte 46,
    // text length 012C for 300, boot flag 01 and closing time EA60.
    QTest::newRow("static text, broadcast")
        << StaticTextHeader(kBroadcast, staticOptions(), 300)
        << hex("5A5BFF23" "00" "010503024E46012C01EA60");
    QTest::newRow("static text, 37")
        << StaticTextHeader(kAddress37, staticOptions(), 300)
        << hex("5A5B2523" "00" "010503024E46012C01EA60");
    // The count stands before the options and the addresses after them, so the two are eleven
    // bytes apart.
    QTest::newRow("static text, queue")
        << StaticTextHeader(kQueue, staticOptions(), 300)
        << hex("5A5BFF23" "03" "010503024E46012C01EA60" "030AC8");
    {
        // Fields not set here rely on the defaults of the type: font 00, boot flag 00 and closing
        // time 0000. With brightness 0 the shared byte is the background alone, 06.
        StaticTextOptions o;   // large font, no boot flag, no timed close
        o.lineSpacing = 5;
        o.horizontalOffset = 3;
        o.verticalPosition = 150;
        o.brightness = 0;
        o.background = 6;
        QTest::newRow("static text, no timed close")
            << StaticTextHeader(kBroadcast, o, 8) << hex("5A5BFF23" "00" "00050300960600080000" "00");
    }

    // Seconds take two bytes, high byte first, followed by 01 for scrolling or 00 for static text.
    QTest::newRow("timed close 5 s, scrolling, broadcast")
        << TimedCloseCommand(kBroadcast, 5, true) << hex("5A5BFF2400000501");
    QTest::newRow("timed close 60000 s, scrolling, 37")
        << TimedCloseCommand(kAddress37, 60000, true) << hex("5A5B252400EA6001");
    QTest::newRow("timed close 5 s, static, queue")
        << TimedCloseCommand(kQueue, 5, false) << hex("5A5BFF2403000500030AC8");

    // The size 8 covers the payload and not just the text: two characters of two bytes plus the
    // four bytes BootScrollPayload puts in front.
    QTest::newRow("boot scroll, two characters, broadcast")
        << BootScrollHeader(kBroadcast, 0, 8) << hex("5A5BFF80000000080001");
    QTest::newRow("boot scroll, 37")
        << BootScrollHeader(kAddress37, 0, 8) << hex("5A5B2580000000080001");
    // 0FA4 is 4004, for 4000 bytes of text plus the four in front. The count 03 is the last byte
    // but one, and the addresses are not part of the header.
    QTest::newRow("boot scroll, small, queue")
        << BootScrollHeader(kQueue, 1, 0x0FA4) << hex("5A5BFF8000010FA40301");

    // The width is sent in bytes of eight pixels: 96 / 8 = 12, or 0C. The height 301 follows as
    // 012D, then offset 08, position 024E and colour 30.
    QTest::newRow("static picture, broadcast")
        << StaticPictureHeader(kBroadcast, 96, 301, placement(8, 590, 48), 60000)
        << hex("5A5BFF88" "0C012D08024E30" "00" "00" "00" "EA60");
    // 896 / 8 = 112, or 70, so even this width fits in one byte.
    QTest::newRow("static picture, 37, widest")
        << StaticPictureHeader(kAddress37, 896, 296, placement(0, 150, 109), 0)
        << hex("5A5B2588" "7001280000966D" "00" "00" "00" "0000");
    // The count sits between two zero bytes ahead of the closing time, while the addresses come at
    // the very end of the header.
    QTest::newRow("static picture, queue")
        << StaticPictureHeader(kQueue, 96, 301, placement(8, 590, 48), 60000)
        << hex("5A5BFF88" "0C012D08024E30" "00" "03" "00" "EA60" "030AC8");

    QTest::newRow("display parameters, broadcast")
        << StaticDisplayParametersHeader(kBroadcast, placement(8, 150, 109))
        << hex("5A5BFF8B" "0800966D" "0001" "00");
    QTest::newRow("display parameters, 37")
        << StaticDisplayParametersHeader(kAddress37, placement(255, 590, 48))
        << hex("5A5B258B" "FF024E30" "0001" "00");
    // Only the count is in this header; the addresses have to follow through QueueBlock.
    QTest::newRow("display parameters, queue")
        << StaticDisplayParametersHeader(kQueue, placement(8, 150, 109))
        << hex("5A5BFF8B" "0800966D" "0001" "03");
    QTest::newRow("queue block") << QueueBlock(kQueue) << hex("030AC8");
    // Without a queue the block is empty, so a caller can append it whatever the destination.
    QTest::newRow("no queue block") << QueueBlock(kBroadcast) << QByteArray();

    // The cell count 04 appears twice, as the second and the last byte after the code. Between
    // them stand 01 for small, slot 06, 01 for show at once and the queue count.
    QTest::newRow("picture text, small, slot 7, broadcast")
        << PictureTextHeader(kBroadcast, slot(4, true, 7, true))
        << hex("5A5BFF81" "01040106" "01" "00" "04");
    QTest::newRow("picture text, large, slot 30, 37")
        << PictureTextHeader(kAddress37, slot(41, false, 30, false))
        << hex("5A5B2581" "0129001D" "00" "00" "29");
    // The addresses come after the repeated cell count, not next to their own count.
    QTest::newRow("picture text, queue")
        << PictureTextHeader(kQueue, slot(4, true, 7, true))
        << hex("5A5BFF81" "01040106" "01" "03" "04" "030AC8");
}

void CommandFrameTest::honoursDestination()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    QCOMPARE(built.toHex(' '), expected.toHex(' '));
}

void CommandFrameTest::buildsParameterBlocks_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("scroll defaults") << ScrollParametersBlock(defaultScroll())
                                     << hex("1A022B02040A190B040001001E");
    ScrollParameters p = defaultScroll();
    // Index 2 means three times and is sent as 04. The rows after the first change the same p, so
    // a value set here stays in force for the next row unless it is set again.
    p.repetitionsIndex = 2;   // three times
    // 63 x 4 = 252, or FC, which still fits in the one byte the offset has.
    p.horizontalOffset = 63;
    p.store = false;
    p.pauseSeconds = 60000;
    QTest::newRow("three times, widest offset, longest pause, not kept")
        << ScrollParametersBlock(p) << hex("04022B02040A190BFC0000EA60");
    p.repetitionsIndex = 23;  // a hundred times
    p.verticalPosition = 0;
    p.horizontalOffset = 0;
    p.pauseSeconds = 0;
    QTest::newRow("a hundred times") << ScrollParametersBlock(p)
                                     << hex("19000002040A190B0000000000");

    // One byte of font and two of size, high byte first; 4000 gives 0FA0.
    QTest::newRow("size block, large, 4 bytes") << ScrollTextSizeBlock(0, 4) << hex("000004");
    QTest::newRow("size block, small, 4000 bytes")
        << ScrollTextSizeBlock(1, 4000) << hex("010FA0");
}

void CommandFrameTest::buildsParameterBlocks()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    QCOMPARE(built.toHex(' '), expected.toHex(' '));
}

void CommandFrameTest::buildsPayloads_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray welcome = EncodeDeviceText(QStringLiteral("欢迎"));
    // The lead is FE 00 and the text's length in two bytes, 0004, ahead of the four bytes the two
    // characters encode to.
    QTest::newRow("boot scroll of two characters")
        << BootScrollPayload(welcome) << hex("FE000004BBB6D3AD");
    QTest::newRow("boot scroll of nothing") << BootScrollPayload({}) << hex("FE000000");
    // Six bytes are enough to see the length 0FA0 and the start of the text after it.
    QTest::newRow("boot scroll of 4000 bytes")
        << BootScrollPayload(QByteArray(4000, '\xA1')).left(6) << hex("FE000FA0A1A1");

    // The cell data comes first and a short text after it: the cell count twice, A1F2, then one
    // code per cell. A large cell has 288 bytes and the code A1EE.
    QTest::newRow("one blank large text cell")
        << PictureTextPayload(QByteArray(288, '\0'), 1, false)
        << QByteArray(288, '\0') + hex("010101A1F2A1EE");
    // Small cells have 128 bytes, so four make 512, and their code A1F5 is repeated four times.
    QTest::newRow("four small picture cells")
        << PictureTextPayload(QByteArray(512, '\x55'), 4, true)
        << QByteArray(512, '\x55') + hex("010404A1F2" "A1F5A1F5A1F5A1F5");
}

void CommandFrameTest::buildsPayloads()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    QCOMPARE(built.toHex(' '), expected.toHex(' '));
}

void CommandFrameTest::knowsDiagnosticReplyLengths_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("length");
    QTest::newRow("0") << 0 << 11;
    QTest::newRow("1") << 1 << 6;
    QTest::newRow("2") << 2 << 4096;
    QTest::newRow("3") << 3 << 4096;
    QTest::newRow("4") << 4 << 1;
    // A selector with no known reply gives 0 instead of some default length.
    QTest::newRow("unknown") << 5 << 0;
}

void CommandFrameTest::knowsDiagnosticReplyLengths()
{
    QFETCH(int, selector);
    QFETCH(int, length);
    QCOMPARE(DiagnosticReplyLength(quint8(selector)), length);
}

// Every frame the builders make, written as one stream, is measured to its
// last byte: not earlier, and not into the bytes of a following frame.
void CommandFrameTest::measuresWholeFrames_data()
{
    QTest::addColumn<QByteArray>("frame");

    // Mixes one-byte and two-byte characters, so the sizes below have to come from the encoded
    // bytes and not from the number of characters.
    const QByteArray codes = EncodeDeviceText(QStringLiteral("Hi 中文"));
    const QByteArray staticCodes = EncodeStaticText(QStringLiteral("AB\r\nC"));

    QTest::newRow("scroll text to a queue")
        << ScrollTextHeader(kQueue, kScrollRefresh) + ScrollTextSizeBlock(0, quint16(codes.size()))
               + codes;
    // With a size of 0 the frame ends at the size block itself, and FrameLength must not wait for
    // text.
    QTest::newRow("scroll text of nothing")
        << ScrollTextHeader(kBroadcast, kScrollAppend) + ScrollTextSizeBlock(1, 0);
    QTest::newRow("static text to a queue")
        << StaticTextHeader(kQueue, staticOptions(), quint16(staticCodes.size())) + staticCodes;
    // The order is header, addresses, payload. The size passed is the text plus the four bytes in
    // front, without the addresses.
    QTest::newRow("boot scroll to a queue")
        << BootScrollHeader(kQueue, 0, quint16(codes.size() + 4)) + QueueBlock(kQueue)
               + BootScrollPayload(codes);
    QTest::newRow("scroll parameters")
        << ScrollParametersHeader(kQueue) + ScrollParametersBlock(defaultScroll());
    QTest::newRow("timed close") << TimedCloseCommand(kQueue, 5, false);
    // 16 pixels are 2 bytes a row, and 3 rows make the 6 bytes of picture that FrameLength has to
    // work out from the header.
    QTest::newRow("static picture")
        << StaticPictureHeader(kQueue, 16, 3, placement(8, 150, 48), 0) + QByteArray(6, '\x0F');
    QTest::newRow("display parameters")
        << StaticDisplayParametersHeader(kQueue, placement(8, 150, 48)) + QueueBlock(kQueue);
    // Two large cells of 288 bytes are 576; the small ones below are 3 x 128 = 384. The length
    // thus depends on the size flag as well as on the count.
    QTest::newRow("large text message")
        << PictureTextHeader(kQueue, slot(2, false, 1, true))
               + PictureTextPayload(QByteArray(576, '\0'), 2, false);
    QTest::newRow("small picture message")
        << PictureTextHeader(kBroadcast, slot(3, true, 30, false))
               + PictureTextPayload(QByteArray(384, '\0'), 3, true);
    QTest::newRow("display function") << DisplayFunctionCommand(kQueue, 9);
    QTest::newRow("boot display set")
        << BootDisplaySetHeader(kQueue, true, 3) + QueueBlock(kQueue);
    QTest::newRow("captions switch") << CaptionsSwitchHeader(kQueue, true) + QueueBlock(kQueue);
    QTest::newRow("restart") << RestartHeader(kQueue) + QueueBlock(kQueue);
    QTest::newRow("delete boot captions") << DeleteBootCaptionsCommand();
    QTest::newRow("font block") << FontBlockHeader(7) + QByteArray(kFontBlockSize, '\x11');
    QTest::newRow("erase font library") << EraseFontLibraryCommand();
    QTest::newRow("read static glyph") << ReadStaticGlyphCommand(9);
    QTest::newRow("read caption info") << ReadCaptionInfoCommand(9);
    QTest::newRow("read version") << ReadVersionCommand(0);
    QTest::newRow("read address") << ReadAddressCommand(1);
    QTest::newRow("write address") << WriteAddressCommand(62);
    QTest::newRow("probe") << ScanProbeCommand(200);
    QTest::newRow("baud") << BaudCommand(0);
    QTest::newRow("video background") << VideoBackgroundCommand(0);
    QTest::newRow("diagnostic") << DiagnosticCommand(4);
}

void CommandFrameTest::measuresWholeFrames()
{
    QFETCH(QByteArray, frame);
    const int size = int(frame.size());
    // Tries each shorter length, from no bytes at all to one short of the end; 0 must come back
    // for all of them, or a reader would cut the stream too early.
    for (int cut = 0; cut < size; ++cut) {
        if (FrameLength(frame.left(cut)) != 0)
            QFAIL(qPrintable(QStringLiteral("a frame cut at %1 of %2 bytes is not incomplete")
                                 .arg(cut).arg(size)));
    }
    QCOMPARE(FrameLength(frame), size);
    // A second frame directly behind must not change the result, as a stream has no gap between
    // frames.
    QCOMPARE(FrameLength(frame + BaudCommand(7)), size);
}

void CommandFrameTest::refusesWhatIsNoFrame_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no start mark") << hex("005BFF177707");
    // Two bytes are enough to refuse this, whereas a lone 5A still counts as incomplete.
    QTest::newRow("half a start mark") << hex("5A00");
    QTest::newRow("unknown code") << hex("5A5BFF3300");
    // The third byte after the code is 02, where large is 00 and small is 01. With no cell size
    // there is no length to wait for, so it is refused.
    QTest::newRow("message cell size neither large nor small")
        << hex("5A5BFF81" "01010200010001");
}

void CommandFrameTest::refusesWhatIsNoFrame()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(FrameLength(bytes), -1);
}

QTEST_GUILESS_MAIN(CommandFrameTest)
#include "test_command_frame.moc"
