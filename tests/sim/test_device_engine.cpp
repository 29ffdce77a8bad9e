// The virtual device's state and answers, fed through a line of one or more
// devices in random-sized pieces.

#include "link/command_frame.h"
#include "link/hex_text.h"
#include "platform/gbk_codec.h"
#include "sim/device_bus.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace sim;

namespace {

// Sends command frames to virtual devices on a bus and checks their state, their replies with
// delays, and the line events. Frames are written as hex or built with devlink, and mostly go
// through feedPieces, which cuts them at seeded random places and gathers the results of all
// pieces. Time is an argument in milliseconds, so expiry is tested without waiting, and a later
// step in a test has to pass a later start. Each test sets up its own bus, so no state passes
// between them.
QByteArray hex(const QString &text)
{
    return devlink::fromHexText(QString(text).remove(QLatin1Char(' ')));
}

// Feeds the stream in seeded random pieces at one line speed and collects
// everything that happened.
BusResult feedPieces(DeviceBus &bus, const QByteArray &bytes, quint32 seed, int baud = 115200,
                     qint64 startMs = 0)
{
    // The same seed gives the same cuts, so a failure can be repeated.
    QRandomGenerator rng(seed);
    BusResult all;
    qint64 now = startMs;
    for (int at = 0; at < bytes.size();) {
        // A piece has 1 to 17 bytes, limited to what is left. It is never empty, so the loop ends,
        // and a cut can fall anywhere in a frame.
        const int piece = qMin(int(bytes.size()) - at, 1 + int(rng.bounded(17)));
        // Each piece arrives 1 ms after the one before, whatever the baud rate; the first arrives
        // at startMs + 1.
        BusResult r = bus.feed(bytes.mid(at, piece), baud, ++now);
        all.events += r.events;
        all.replies += r.replies;
        at += piece;
    }
    return all;
}

// Joins the bytes of all replies in order. Answers from several devices run together, so 01 and 02
// read as "0102".
QString replyHex(const BusResult &r)
{
    QByteArray out;
    for (const Reply &reply : r.replies)
        out += reply.bytes;
    return devlink::toHexText(out);
}

// Sets only the address and leaves the rest at its defaults; the tests pass 255 to reach every
// device.
devlink::Destination to(quint8 address)
{
    devlink::Destination d;
    d.address = address;
    return d;
}

// Everything not set here, such as speed and faults, keeps its default, and tests change it before
// adding the device to a bus.
DeviceConfig device(quint8 address, int channel = 0)
{
    DeviceConfig c;
    c.address = address;
    c.channel = channel;
    return c;
}

// Header, size block, then the GBK codes. The length in the size block counts bytes, not
// characters: "中文" gives 4.
QByteArray scrollText(const QString &text, quint8 kind, quint8 size = 0)
{
    const QByteArray codes = platform::toGbk(text);
    return devlink::ScrollTextHeader(to(255), kind) + devlink::ScrollTextSizeBlock(size, quint16(codes.size()))
        + codes;
}

} // namespace

class DeviceEngineTest : public QObject {
    Q_OBJECT
private slots:
    void addressing_data();
    void addressing();
    void replies_data();
    void replies();
    void scrollParametersExample();
    void scrollCaptionRefreshAndAppend();
    void staticCaptionAndTimedClose();
    void captionInformation();
    void staticGlyph_data();
    void staticGlyph();
    void bootCaptionsAndRestart();
    void pictureTextSlot();
    void displaySwitches_data();
    void displaySwitches();
    void fontLibrary();
    void fontLibraryStopsAcknowledging();
    void faults_data();
    void faults();
    void addressWriting();
    void baudCommandThenNewSpeed();
    void multiDropLine();
    void garbageDoesNotWedge();
};

void DeviceEngineTest::addressing_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("heard");
    // The captions-off command with each kind of destination, device 10.
    QTest::newRow("broadcast") << hex("5A5BFF19 00 00") << true;
    // 0A is 10, the address of the device under test; 25 in the next row is 37.
    QTest::newRow("own address") << hex("5A5B0A19 00 00") << true;
    QTest::newRow("other address") << hex("5A5B2519 00 00") << false;
    // After FF comes a count of listed addresses. With 00 everyone is meant; with 03 only the
    // three that follow, here 3, 10 and 200.
    QTest::newRow("queue 3 10 200") << hex("5A5BFF19 00 03 030AC8") << true;
    QTest::newRow("queue without us") << hex("5A5BFF19 00 02 03C8") << false;
}

void DeviceEngineTest::addressing()
{
    QFETCH(QByteArray, frame);
    QFETCH(bool, heard);
    // Five seeds cut the same stream in five ways, so the result must not depend on where the
    // pieces end.
    for (quint32 seed = 1; seed <= 5; ++seed) {
        DeviceBus bus;
        bus.add(device(10));
        // Followed by a frame for someone else, which must not disturb it.
        const BusResult r = feedPieces(bus, frame + hex("5A5B2519 01 00"), seed);
        // A frame for someone else still gives an event, but with an empty addressed list.
        QCOMPARE(r.events.size(), 2);
        QCOMPARE(r.events[0].addressed.isEmpty(), !heard);
        QVERIFY(r.events[1].addressed.isEmpty());
        QCOMPARE(bus.device(0).state().captionsOn, !heard);
        // Only frames meant for the device are counted, so the trailing one never adds to this.
        QCOMPARE(bus.device(0).state().framesHeard, heard ? 1u : 0u);
    }
}

void DeviceEngineTest::replies_data()
{
    QTest::addColumn<QByteArray>("frame");
    // The bytes of all replies in hex; empty means that the device must stay silent.
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("scan probe for us") << devlink::ScanProbeCommand(5) << "05" << 0;
    QTest::newRow("scan probe for 4") << devlink::ScanProbeCommand(4) << "" << 0;
    QTest::newRow("address of channel 0") << hex("5A5BFF120000") << "05" << 0;
    // The device sits on channel 0, so a question to channel 1 is not for it.
    QTest::newRow("address of channel 1") << hex("5A5BFF120100") << "" << 0;
    QTest::newRow("version of channel 0") << hex("5A5BFF100002") << "22" << 0;
    // The acknowledgement comes only after 1500 ms, unlike the other answers here, which have no
    // delay.
    QTest::newRow("erase font library") << hex("5A5BFF9000") << "55" << 1500;
    QTest::newRow("diagnostic 4") << hex("5A5BFF8904") << "55" << 0;
    QTest::newRow("diagnostic 0") << hex("5A5BFF8900") << "0500220701030000000000" << 0;
    QTest::newRow("diagnostic 1") << hex("5A5BFF8901") << "000100000000" << 0;
    QTest::newRow("diagnostic 5 unknown") << hex("5A5BFF8905") << "" << 0;
    // With no static caption on show the answer is four zero bytes, and no second part follows.
    QTest::newRow("no static glyph") << hex("5A5B05905509") << "00000000" << 0;
    QTest::newRow("no reply to a switch") << hex("5A5BFF13001100") << "" << 0;
}

void DeviceEngineTest::replies()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, reply);
    QFETCH(int, delayMs);
    DeviceBus bus;
    DeviceConfig c = device(5);
    // 34 is 22 in hex, which the version row expects.
    c.version = 34;
    bus.add(c);
    const BusResult r = feedPieces(bus, frame, 3);
    QCOMPARE(replyHex(r), reply);
    // Silent rows have no reply to look at, so their delay column is not used.
    if (!r.replies.isEmpty()) {
        QCOMPARE(r.replies[0].delayMs, delayMs);
        QCOMPARE(r.replies[0].from, quint8(5));
    }
}

void DeviceEngineTest::scrollParametersExample()
{
    // The defaults with line 555 and pause 30, stored, to address 5.
    DeviceBus bus;
    bus.add(device(5));
    // Numbers of two bytes have the high byte first: 02 2B is 555 and 00 1E is 30. The single
    // bytes read 1A as 26, 0A as 10, 19 as 25 and 0B as 11.
    feedPieces(bus, hex("5A5B052000 1A022B02040A190B0400 01001E"), 7);
    const ScrollParams &p = bus.device(0).state().scroll;
    QCOMPARE(p.repetitions, quint8(26));
    QCOMPARE(p.vpos, 555);
    QCOMPARE(p.brightness, quint8(2));
    QCOMPARE(p.background, quint8(4));
    QCOMPARE(p.barUpper, quint8(10));
    QCOMPARE(p.barLower, quint8(25));
    QCOMPARE(p.speed, quint8(11));
    QCOMPARE(p.hoffset, quint8(4));
    QCOMPARE(p.pauseSeconds, 30);
    QCOMPARE(bus.device(0).state().storedScroll.vpos, 555);
    // Not stored: the power-on values stay.
    feedPieces(bus, hex("5A5B052000 02006402040A190B0000 000000"), 8);
    // 00 64 is 100. The live and the stored parameters are separate sets, so this frame moves one
    // and leaves the other at 555.
    QCOMPARE(bus.device(0).state().scroll.vpos, 100);
    QCOMPARE(bus.device(0).state().storedScroll.vpos, 555);
}

void DeviceEngineTest::scrollCaptionRefreshAndAppend()
{
    DeviceBus bus;
    bus.add(device(1));
    BusResult r = feedPieces(bus, scrollText(QStringLiteral("中文"), devlink::kScrollRefresh), 1);
    QCOMPARE(r.events.size(), 1);
    QCOMPARE(r.events[0].info.fields.value("text").toString(), QStringLiteral("中文"));
    QCOMPARE(r.events[0].info.fields.value("kind").toString(), QStringLiteral("refresh"));
    // Appending keeps the codes already there, but the size of the newer frame applies to the
    // whole caption, which goes from 0 to 1.
    feedPieces(bus, scrollText(QStringLiteral("字幕"), devlink::kScrollAppend, 1), 2, 115200, 100);
    const ScrollCaption &c = bus.device(0).state().caption;
    QCOMPARE(decodeDeviceText(c.codes, false), QStringLiteral("中文字幕"));
    QCOMPARE(c.size, 1);
    QVERIFY(bus.device(0).state().scrollShown(200));
    // A refresh replaces the text instead of adding to it, so nothing of the four earlier
    // characters remains.
    feedPieces(bus, scrollText(QStringLiteral("新"), devlink::kScrollRefresh), 3, 115200, 300);
    QCOMPARE(decodeDeviceText(bus.device(0).state().caption.codes, false), QStringLiteral("新"));
}

void DeviceEngineTest::staticCaptionAndTimedClose()
{
    // Small font, spacing 0, offset 5, line 590, brightness 2 + background 6,
    // auto close 60000 s, "AB" line break "C".
    DeviceBus bus;
    bus.add(device(1));
    const BusResult r = feedPieces(bus, hex("5A5BFF23 00 01 00 05 024E 46 0007 00 EA60 A3C1A3C2FFA3C3"), 4);
    QCOMPARE(r.events.size(), 1);
    QCOMPARE(r.events[0].info.fields.value("text").toString(), QStringLiteral("ＡＢ\nＣ"));
    const StaticCaption &s = bus.device(0).state().still;
    QCOMPARE(int(s.kind), int(StaticCaption::Text));
    QCOMPARE(s.vpos, 590);
    QCOMPARE(s.colour, quint8(0x46));
    QCOMPARE(s.seconds, 60000);
    // The longest line has two characters of 32 dots. The height is 64 as well, from two lines of
    // 32 with no spacing.
    QCOMPARE(s.widthDots(), 64);
    QCOMPARE(s.heightDots(), 64);
    QVERIFY(bus.device(0).state().staticShown(1000));
    // Timed close of the static caption after 5 s, sent at 1 s.
    feedPieces(bus, devlink::TimedCloseCommand(to(255), 5, false), 5, 115200, 1000);
    // The close command arrives a few milliseconds after 1000, so it takes effect shortly after
    // 6000. The two times leave 100 ms on either side, and the 60000 s of the caption no longer
    // count.
    QVERIFY(bus.device(0).state().staticShown(5900));
    QVERIFY(!bus.device(0).state().staticShown(6100));
}

void DeviceEngineTest::captionInformation()
{
    DeviceBus bus;
    bus.add(device(5));
    // This frame and the three after it each set another part of the state, and the readback has
    // to bring them all together. Each starts 100 ms later, so time never runs backwards for the
    // device.
    feedPieces(bus, hex("5A5B052000 1A022B02040A190B0400 01001E"), 1);
    feedPieces(bus, scrollText(QStringLiteral("中文"), devlink::kScrollRefresh), 2, 115200, 100);
    // 04 is the width in bytes, so 32 dots, and 00 30 is 48 rows: 4 x 48 gives the 192 bytes that
    // follow.
    feedPieces(bus, hex("5A5BFF88 04 0030 08 0096 30 00 00 00 000A") + QByteArray(192, '\x0F'), 3, 115200, 200);
    feedPieces(bus, hex("5A5BFF13 00 08 00"), 4, 115200, 300);   // cancel the pause
    const BusResult r = feedPieces(bus, hex("5A5B0584FE"), 5, 115200, 400);
    QCOMPARE(r.replies.size(), 2);
    // The first part announces the text length, 4 bytes for two characters; the text itself comes
    // in the second part.
    QCOMPARE(devlink::toHexText(r.replies[0].bytes), QStringLiteral("000400"));
    QCOMPARE(r.replies[0].delayMs, 0);
    QVERIFY(r.replies[1].delayMs > 0);
    const QByteArray body = r.replies[1].bytes;
    // The text comes first and 39 bytes of parameters follow, so every offset into p starts after
    // the text.
    QCOMPARE(body.size(), 4 + 39);
    QCOMPARE(body.left(4), platform::toGbk(QStringLiteral("中文")));
    const QByteArray p = body.mid(4);
    // Not a plain copy of the parameter command: a 03 stands between 19 and 0B here, which moves
    // the later values by one byte.
    QCOMPARE(devlink::toHexText(p.left(10)), QStringLiteral("1A022B02040A19030B04"));
    QCOMPARE(devlink::toHexText(p.mid(13, 2)), QStringLiteral("001E"));        // pause 30
    QCOMPARE(devlink::toHexText(p.mid(28, 7)), QStringLiteral("04003008009630"));   // 32 x 48 at 8, 150
    QCOMPARE(quint8(p.at(38)), quint8(0));                                       // pause cancelled
    // Broadcast readback reaches us as well; another address does not.
    QCOMPARE(feedPieces(bus, hex("5A5B0684FE"), 6, 115200, 500).replies.size(), 0);
}

void DeviceEngineTest::staticGlyph_data()
{
    QTest::addColumn<QByteArray>("setup");
    // The first reply describes what is shown and the second carries the character codes. An empty
    // second means that only one reply may come.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // 20 is 32 dots for small characters, and 00 05 is the length of the codes, with the FF line
    // break counted.
    QTest::newRow("small characters") << hex("5A5BFF23 00 01 00 00 0096 00 0005 00 0000 B0A1FFB0A2")
                                      << "01200005" << "B0A1FFB0A2";
    // 30 is 48 dots for the large size, with the 2 bytes of one character.
    QTest::newRow("large characters") << hex("5A5BFF23 00 00 00 00 0096 00 0002 00 0000 D6D0")
                                      << "01300002" << "D6D0";
    // For a picture the answer gives 04 bytes of width and 00 30 rows, and no codes follow.
    QTest::newRow("picture 32 x 48") << hex("5A5BFF88 04 0030 08 0096 30 00 00 00 0000") + QByteArray(192, '\0')
                                     << "00040030" << "";
}

void DeviceEngineTest::staticGlyph()
{
    QFETCH(QByteArray, setup);
    QFETCH(QString, first);
    QFETCH(QString, second);
    DeviceBus bus;
    bus.add(device(9));
    feedPieces(bus, setup, 1);
    const BusResult r = feedPieces(bus, devlink::ReadStaticGlyphCommand(9), 2, 115200, 100);
    QCOMPARE(r.replies.size(), second.isEmpty() ? 1 : 2);
    QCOMPARE(devlink::toHexText(r.replies[0].bytes), first);
    if (!second.isEmpty()) {
        QCOMPARE(devlink::toHexText(r.replies[1].bytes), second);
        // The second part has a delay of its own, so the two parts do not arrive as one block.
        QCOMPARE(r.replies[1].delayMs, DeviceEngine::kSecondPartDelayMs);
    }
}

void DeviceEngineTest::bootCaptionsAndRestart()
{
    // "欢迎" stored as the power-on caption in the large size, to broadcast.
    DeviceBus bus;
    bus.add(device(5));
    const QByteArray codes = platform::toGbk(QStringLiteral("欢迎"));
    // The 04 just before the codes is their length: two characters of two bytes each.
    const BusResult r = feedPieces(bus, hex("5A5BFF80000000080001 FE000004") + codes, 1);
    QCOMPARE(r.events[0].info.fields.value("text").toString(), QStringLiteral("欢迎"));
    QCOMPARE(bus.device(0).state().bootCodes, codes);
    // Storing a power-on caption shows nothing; it takes a restart to bring it up.
    QVERIFY(bus.device(0).state().caption.isEmpty());
    feedPieces(bus, hex("5A5BFF23 00 00 00 03 0096 06 0002 01 000A D6D0"), 2, 115200, 100);   // boot static
    feedPieces(bus, hex("5A5BFF13 00 00 00"), 3, 115200, 200);                              // all off
    // Restart to address 5: the power-on caption scrolls and the boot static shows.
    bus.feed(hex("5A5B05150500"), 115200, 1000);
    const DeviceState &s = bus.device(0).state();
    QCOMPARE(s.caption.codes, codes);
    // The restart was fed in one piece at 1000, which makes an exact comparison possible. Through
    // feedPieces its first piece would have arrived at 1001.
    QCOMPARE(s.caption.startedMs, qint64(1000));
    QCOMPARE(s.restarts, 1);
    // The command to switch all off was not saved, so the restart brings back both scrolling and
    // static captions.
    QCOMPARE(s.displaySet, 3);
    QCOMPARE(s.still.codes, hex("D6D0"));
    // 00 0A in the stored frame is 10 s. Counted from the restart at 1000 they end at 11000,
    // between the two times checked.
    QVERIFY(s.staticShown(10000));
    QVERIFY(!s.staticShown(12000));   // its 10 s run out
    // Deleting the boot captions empties both; a restart then shows nothing.
    feedPieces(bus, hex("5A5BFF150600"), 5, 115200, 20000);
    // 06 deleted the stored captions and 05 restarts, so the empty result shows that nothing was
    // left to load.
    feedPieces(bus, hex("5A5BFF150500"), 6, 115200, 21000);
    QVERIFY(bus.device(0).state().caption.isEmpty());
    QCOMPARE(int(bus.device(0).state().still.kind), int(StaticCaption::None));
}

void DeviceEngineTest::pictureTextSlot()
{
    // A blank large cell stored in slot 1 and shown at once.
    DeviceBus bus;
    bus.add(device(5));
    // One large cell is 48 x 48 dots at one bit each, which makes 288 bytes.
    const QByteArray frame = hex("5A5BFF81 01 01 00 00 01 00 01") + QByteArray(288, '\0') + hex("010101A1F2A1EE");
    const BusResult r = feedPieces(bus, frame, 1);
    QCOMPARE(r.events[0].info.fields.value("slot").toInt(), 1);
    QCOMPARE(r.events[0].info.fields.value("source").toString(), QStringLiteral("text"));
    const DeviceState &s = bus.device(0).state();
    // The first index is the size, 0 for large and 1 for small. The second is the slot number less
    // one, so slot 1 is at 0, while the event reports it as 1.
    QCOMPARE(s.pictureSlots[0][0].count, 1);
    QCOMPARE(s.pictureSlots[0][0].cells, QByteArray(288, '\0'));
    QCOMPARE(s.caption.slot, 0);
    // Two small picture cells in slot 30, not shown.
    QByteArray small(256, '\x81');
    // 1D is 29, the index of slot 30. Two small cells of 32 x 32 dots take 128 bytes each, 256
    // together.
    feedPieces(bus, hex("5A5BFF81 01 02 01 1D 00 00 02") + small + hex("010202A1F2A1F5A1F5"), 2, 115200, 10);
    QCOMPARE(s.pictureSlots[1][29].count, 2);
    QVERIFY(s.pictureSlots[1][29].fromPicture);
    // Storing without showing leaves the caption on the slot it had.
    QCOMPARE(s.caption.slot, 0);
}

void DeviceEngineTest::displaySwitches_data()
{
    QTest::addColumn<QByteArray>("frame");
    // 1 stands for scrolling only, 2 for static only and 3 for both. bootSet is the same choice as
    // kept for a restart.
    QTest::addColumn<int>("displaySet");
    QTest::addColumn<int>("bootSet");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("captionsOn");
    QTest::newRow("endless 17") << hex("5A5BFF13001100") << 3 << 3 << true << true;
    // The queue has two entries, 3 and 7, and the device under test is 3, so it obeys.
    QTest::newRow("cancel pause 8, queue 3 7") << hex("5A5BFF130008020307") << 3 << 3 << false << true;
    // Ending the scrolling takes 1 out of 3 and leaves 2, and the pause goes off with it.
    QTest::newRow("scroll and pause off 9") << hex("5A5BFF13000900") << 2 << 3 << false << true;
    QTest::newRow("static off 12") << hex("5A5BFF13000C00") << 1 << 3 << true << true;
    QTest::newRow("static only, not saved") << hex("5A5BFF13000200") << 2 << 3 << true << true;
    // The byte after 13 is 01 here and 00 in the row above, and only with 01 does the boot set
    // follow.
    QTest::newRow("scrolling only, saved") << hex("5A5BFF13010100") << 1 << 1 << true << true;
    // This is a switch apart from the display set, which stays at 3.
    QTest::newRow("captions off") << hex("5A5BFF190000") << 3 << 3 << true << false;
}

void DeviceEngineTest::displaySwitches()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, displaySet);
    QFETCH(int, bootSet);
    QFETCH(bool, pause);
    QFETCH(bool, captionsOn);
    DeviceBus bus;
    bus.add(device(3));
    // A new device starts with both kinds shown, the pause on and captions on, so each row shows
    // just what its own frame changes.
    feedPieces(bus, frame, 1);
    const DeviceState &s = bus.device(0).state();
    QCOMPARE(s.displaySet, displaySet);
    QCOMPARE(s.bootDisplaySet, bootSet);
    QCOMPARE(s.pauseEnabled, pause);
    QCOMPARE(s.captionsOn, captionsOn);
}

void DeviceEngineTest::fontLibrary()
{
    DeviceBus bus;
    bus.add(device(1));
    QCOMPARE(replyHex(feedPieces(bus, devlink::EraseFontLibraryCommand(), 1)), QStringLiteral("55"));
    QByteArray stream;
    QByteArray library;
    for (int k = 0; k < 51; ++k) {
        // Each block is filled with its own number, so a block that is lost, repeated or stored in
        // the wrong place makes the comparison with library fail.
        const QByteArray block(devlink::kFontBlockSize, char(k));
        stream += devlink::FontBlockHeader(quint8(k)) + block;
        library += block;
    }
    // All blocks arrive back to back, without waiting for the acknowledgements. With at most 17
    // bytes in a piece, a block of 4096 spans at least 241 pieces.
    const BusResult r = feedPieces(bus, stream, 2);
    // One acknowledgement for each of the blocks 0 to 50.
    QCOMPARE(r.replies.size(), 51);
    QCOMPARE(replyHex(r), QStringLiteral("55").repeated(51));
    QCOMPARE(bus.device(0).state().fontLibrary, library);
    QCOMPARE(bus.device(0).state().fontBlocksStored, 51);
    // The diagnostic readout 2 shows the first block.
    QCOMPARE(feedPieces(bus, hex("5A5BFF8902"), 3).replies[0].bytes, QByteArray(4096, '\0'));
}

void DeviceEngineTest::fontLibraryStopsAcknowledging()
{
    DeviceConfig c = device(1);
    c.faults.stopAckAtBlock = 7;
    DeviceBus bus;
    bus.add(c);
    QByteArray stream;
    for (int k = 0; k < 9; ++k)
        stream += devlink::FontBlockHeader(quint8(k)) + QByteArray(4096, '\x11');
    const BusResult r = feedPieces(bus, stream, 1);
    // Blocks count from 0, so 0 to 6 are acknowledged and 7 and 8 are not. The unacknowledged ones
    // are not stored either.
    QCOMPARE(r.replies.size(), 7);
    QCOMPARE(bus.device(0).state().fontBlocksStored, 7);
}

void DeviceEngineTest::faults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("delayMs");
    // 07 answers the probe and the four zero bytes answer the glyph question, as no static caption
    // is set.
    QTest::newRow("none") << 0 << "0700000000" << 0;
    QTest::newRow("silent") << 1 << "" << 0;
    QTest::newRow("late") << 2 << "0700000000" << 900;
    // Each answer is changed in its first byte only: 07 becomes 08, and 00000000 becomes 01000000.
    QTest::newRow("wrong value") << 3 << "0801000000" << 0;
}

void DeviceEngineTest::faults()
{
    QFETCH(int, fault);
    QFETCH(QString, reply);
    QFETCH(int, delayMs);
    DeviceConfig c = device(7);
    // The number from the row switches on one fault at a time; 0 leaves them all off.
    c.faults.silent = fault == 1;
    c.faults.lateMs = fault == 2 ? 900 : 0;
    c.faults.wrongValue = fault == 3;
    DeviceBus bus;
    bus.add(c);
    // The probe, then the glyph question (the first byte of each answer is off
    // by one when answering wrong values).
    const BusResult r = feedPieces(bus, devlink::ScanProbeCommand(7) + devlink::ReadStaticGlyphCommand(7), 1);
    QString got;
    for (const Reply &x : r.replies) {
        got += devlink::toHexText(x.bytes);
        // The late fault delays each reply, not just the first. A silent device gives no replies,
        // so nothing is compared here.
        QCOMPARE(x.delayMs, delayMs);
    }
    QCOMPARE(got, reply);
}

void DeviceEngineTest::addressWriting()
{
    // Base 5 gives a channel-1 device the address 21.
    DeviceBus bus;
    bus.add(device(1, 1));
    feedPieces(bus, devlink::WriteAddressCommand(5), 1);
    QCOMPARE(bus.device(0).state().address, quint8(21));
    // Asked by channel and not by address, the device gives its new address: 15 in hex is 21.
    QCOMPARE(replyHex(feedPieces(bus, devlink::ReadAddressCommand(1), 2)), QStringLiteral("15"));
    // 63 is out of range and changes nothing.
    feedPieces(bus, hex("5A5BFF11003F"), 3);
    QCOMPARE(bus.device(0).state().address, quint8(21));
}

void DeviceEngineTest::baudCommandThenNewSpeed()
{
    DeviceBus bus;
    bus.add(device(2));
    // The baud command and a probe in one piece: the probe, still at the old
    // speed, is no longer heard.
    BusResult r = bus.feed(devlink::BaudCommand(3) + devlink::ScanProbeCommand(2), 115200, 1);
    // Code 3 means 9600. The change takes effect inside the piece, before the rest of its bytes is
    // handled.
    QCOMPARE(bus.device(0).baud(), 9600);
    QCOMPARE(r.replies.size(), 0);
    r = bus.feed(devlink::ScanProbeCommand(2), 115200, 2);
    // Bytes at a speed that no device listens to are still reported, as a Deaf event, and not
    // dropped without a trace.
    QCOMPARE(r.events.size(), 1);
    QCOMPARE(int(r.events[0].kind), int(LineEvent::Deaf));
    QCOMPARE(r.replies.size(), 0);
    // At the new speed the same probe is answered, so the device was only deaf and not stuck.
    r = feedPieces(bus, devlink::ScanProbeCommand(2), 5, 9600, 3);
    QCOMPARE(replyHex(r), QStringLiteral("02"));
    QCOMPARE(r.events.last().baud, 9600);
}

void DeviceEngineTest::multiDropLine()
{
    DeviceBus bus;
    bus.add(device(1));
    bus.add(device(2));
    DeviceConfig slow = device(3);
    // Code 3 puts this device at 9600, while the other two stay at the default 115200.
    slow.baudCode = 3;
    bus.add(slow);
    // Only the addressed device answers the probe.
    QCOMPARE(replyHex(feedPieces(bus, devlink::ScanProbeCommand(2), 1)), QStringLiteral("02"));
    // Queue of 2: captions off on device 2 only.
    const BusResult r = feedPieces(bus, hex("5A5BFF19 00 01 02"), 2);
    // One frame gives one event however many devices share the line, and addressed lists those
    // that took it.
    QCOMPARE(r.events.size(), 1);
    QCOMPARE(r.events[0].addressed, QList<quint8>{2});
    // device() takes the position in which a device was added, not its address: device(1) is the
    // one with address 2.
    QVERIFY(bus.device(0).state().captionsOn);
    QVERIFY(!bus.device(1).state().captionsOn);
    // A broadcast question answered by both fast devices: their answers collide.
    QCOMPARE(replyHex(feedPieces(bus, devlink::ReadAddressCommand(0), 3)), QStringLiteral("0102"));
    // The slow device hears only what is sent at its speed.
    QCOMPARE(replyHex(feedPieces(bus, devlink::ScanProbeCommand(3), 4)), QString());
    // The same probe and the same cuts as before; only the speed differs, and now the device
    // answers.
    QCOMPARE(replyHex(feedPieces(bus, devlink::ScanProbeCommand(3), 4, 9600)), QStringLiteral("03"));
}

void DeviceEngineTest::garbageDoesNotWedge()
{
    // Random noise mixed with frames: every frame after noise still arrives.
    QRandomGenerator rng(42);
    DeviceBus bus;
    bus.add(device(5));
    QByteArray stream;
    int probes = 0;
    for (int i = 0; i < 200; ++i) {
        // 0 to 11 bytes of noise, so some probes follow each other directly. The fixed seeds make
        // every run the same.
        QByteArray noise(int(rng.bounded(12)), '\0');
        for (auto &b : noise)
            b = char(rng.bounded(256));
        stream += noise;
        stream += devlink::ScanProbeCommand(5);
        ++probes;
    }
    const BusResult r = feedPieces(bus, stream, 9);
    int heard = 0;
    // The kind is tested before the frame is looked at, since only a heard frame is known to have
    // one.
    for (const LineEvent &e : r.events)
        heard += e.kind == LineEvent::FrameHeard && e.frame->code == 0x16 ? 1 : 0;
    // Noise that forms a false start mark may swallow the probe after it.
    QVERIFY(heard >= probes - 20);
    // Each probe that is heard gives exactly one reply, and the noise brings none of its own.
    QCOMPARE(r.replies.size(), heard);
}

// Runs without an application object, which is enough here because the tests pass the time in
// themselves.
QTEST_APPLESS_MAIN(DeviceEngineTest)
#include "test_device_engine.moc"
