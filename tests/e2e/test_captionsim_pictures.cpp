// Pictures sent through the program's link to the virtual device, read back
// from its final headless "state" line byte for byte.

#include "support/sim_process.h"

#include "link/block_io.h"
#include "link/command_frame.h"
#include "link/device_link.h"
#include "link/hex_text.h"
#include "platform/clock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using testing::SimFinalState;
using testing::SimLinesOfType;
using testing::SimProcess;

namespace {

// Sends a static picture and a set of large text cells to one virtual device, then compares what
// it holds at the end with what was sent. The bitmaps are computed by pure functions, so the same
// call yields both the bytes to send and the bytes to expect. No replies are read on the way: the
// checks rest on the lines captionsim gives after the port has closed.
struct Link {
    explicit Link(const QString &systemPort)
        : link(factory, clock, [systemPort](int) { return systemPort; })
    {
        link.setPortNumber(1);
    }
    devlink::SystemPortFactory factory;
    platform::SystemClock clock;
    devlink::DeviceLink link;
};

// 32 x 40 dots whose every byte differs from its neighbours.
QByteArray rowBitmap()
{
    // 32 dots take 4 bytes a row, so 40 rows make 160 bytes. The values run 7, 20, 33 and wrap at
    // 256 (i = 20 gives 11), and none repeats within the 160, so a shifted or lost byte shows.
    QByteArray out;
    for (int i = 0; i < 4 * 40; ++i)
        out.append(char(quint8(i * 13 + 7)));
    return out;
}

QByteArray cellBitmap(int cells)
{
    // A cell is 288 bytes, while the pattern repeats after 251. The cells therefore start
    // differently, at 255, 218 and 181, and swapped cells would be noticed.
    QByteArray out;
    for (int i = 0; i < cells * 288; ++i)
        out.append(char(quint8(255 - i % 251)));
    return out;
}

} // namespace

class CaptionsimPicturesTest : public QObject {
    Q_OBJECT
private slots:
    void picturesInTheFinalState();
};

void CaptionsimPicturesTest::picturesInTheFinalState()
{
    SimProcess sim({"-a", "5"});
    QVERIFY(sim.ok());
    Link l(sim.pty());
    QCOMPARE(l.link.OpenPortIfClosed(), 0);
    devlink::Destination five;
    five.address = 5;

    // The static picture, header and bitmap as two writes, then moved.
    devlink::StaticPlacement place;
    place.horizontalOffset = 8;
    place.verticalPosition = 150;
    place.colour = 48;
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::StaticPictureHeader(five, 32, 40, place, 0)), 0);
    l.clock.pause(10);
    QCOMPARE(devlink::WriteBlocks(l.link, rowBitmap()), 0);
    // All three values differ from the first placement, so the final state can only match if this
    // second command was obeyed. It carries no bitmap, and the stored one must survive it.
    place.horizontalOffset = 120;
    place.verticalPosition = 300;
    place.colour = 82;
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::StaticDisplayParametersHeader(five, place)), 0);

    // Three large text cells in slot 12.
    devlink::PictureTextSlot slot;
    slot.cellCount = 3;
    slot.slotNumber = 12;
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::PictureTextHeader(five, slot)), 0);
    QCOMPARE(devlink::WriteBlocks(l.link, devlink::PictureTextPayload(cellBitmap(3), 3, false)), 0);
    // Nothing acknowledges these writes, so the output is drained and the device given 200 ms to
    // take the bytes in before the port closes.
    l.link.WaitOutputDrained();
    l.clock.pause(200);
    QCOMPARE(l.link.ClosePort(), 0);

    const auto lines = sim.finish();
    QCOMPARE(sim.exitCode(), 0);
    // Five writes make three frames, since each bitmap belongs to the header sent before it.
    QCOMPARE(SimLinesOfType(lines, "frame").size(), 3);
    const QJsonObject state = SimFinalState(lines);
    QCOMPARE(state.value("malformed").toInt(), 0);
    const QJsonObject still = state.value("static").toObject();
    QCOMPARE(still.value("kind").toString(), QStringLiteral("picture"));
    QCOMPARE(still.value("width").toInt(), 32);
    QCOMPARE(still.value("height").toInt(), 40);
    QCOMPARE(still.value("hoffset").toInt(), 120);
    QCOMPARE(still.value("vpos").toInt(), 300);
    QCOMPARE(still.value("colour").toInt(), 82);
    QCOMPARE(devlink::fromHexText(still.value("bitmap").toString()), rowBitmap());
    const QJsonArray slotList = state.value("pictureSlots").toArray();
    QCOMPARE(slotList.size(), 1);
    const QJsonObject stored = slotList[0].toObject();
    // The test never set a size, so 0 is the slot's default.
    QCOMPARE(stored.value("size").toInt(), 0);
    QCOMPARE(stored.value("slot").toInt(), 12);
    QCOMPARE(stored.value("cells").toInt(), 3);
    QCOMPARE(stored.value("picture").toBool(), false);
    QCOMPARE(devlink::fromHexText(stored.value("bitmap").toString()), cellBitmap(3));
}

QTEST_MAIN(CaptionsimPicturesTest)
#include "test_captionsim_pictures.moc"
