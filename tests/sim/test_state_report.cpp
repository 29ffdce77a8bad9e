// The device state as scripts read it (the headless "state" line) and as the
// preview lists it, for what the picture commands leave behind.

#include "link/command_frame.h"
#include "link/hex_text.h"
#include "sim/device_bus.h"
#include "sim/state_report.h"

#include <QJsonArray>
#include <QtTest>

using namespace sim;

namespace {

// The copy is there because remove edits in place and the argument is const.
QByteArray hex(const QString &text)
{
    return devlink::fromHexText(QString(text).remove(QLatin1Char(' ')));
}

// Header and payload both carry the cell count, so both take it from the one argument. Whether the
// cells came from a picture is told to the payload alone.
QByteArray slotFrame(int slotNumber, bool small, const QByteArray &cells, int count, bool fromPicture)
{
    devlink::PictureTextSlot slot;
    slot.cellCount = quint8(count);
    slot.small = small;
    slot.slotNumber = slotNumber;
    return devlink::PictureTextHeader(devlink::Destination{}, slot)
        + devlink::PictureTextPayload(cells, quint8(count), fromPicture);
}

// Two large text cells and one small picture cell, of known bytes.
QByteArray largeCells()
{
    QByteArray out;
    // The byte value wraps at 256, so the 576 bytes are two full runs and 64 more, ending in 3F.
    // With 288 bytes to a cell, the second begins at 20 and so differs from the first.
    for (int i = 0; i < 576; ++i)
        out.append(char(quint8(i)));
    return out;
}

// Returned by value, since the bus ends with this function.
DeviceState picturesSent()
{
    DeviceBus bus;
    bus.add(DeviceConfig{});
    devlink::StaticPlacement place;
    place.horizontalOffset = 8;
    place.verticalPosition = 150;
    place.colour = 109;
    // 16 x 2 dots at one bit each make 32 bits, the four bytes given here.
    bus.feed(devlink::StaticPictureHeader(devlink::Destination{}, 16, 2, place, 30) + hex("8001F00F"), 0, 1000);
    // Small slot 30 goes in before large slot 7, so a report in order of arrival would fail the
    // slot tests.
    bus.feed(slotFrame(30, true, QByteArray(128, '\x5A'), 1, true), 0, 1100);
    bus.feed(slotFrame(7, false, largeCells(), 2, false), 0, 1200);
    return bus.device(0).state();
}

} // namespace

class StateReportTest : public QObject {
    Q_OBJECT
private slots:
    void staticPictureJson();
    void pictureSlotsJson();
    void pictureSlotsText();
};

void StateReportTest::staticPictureJson()
{
    const QJsonObject still = stateJson(picturesSent(), 2000).value("static").toObject();
    const QJsonObject expected{{"kind", "picture"}, {"hoffset", 8}, {"vpos", 150}, {"colour", 109},
                               {"seconds", 30}, {"width", 16}, {"height", 2}, {"bitmapBytes", 4},
                               {"bitmap", "8001F00F"}, {"shown", true}};
    // Comparing whole objects also catches a missing or an extra key; the order of keys does not
    // matter.
    QCOMPARE(still, expected);
}

void StateReportTest::pictureSlotsJson()
{
    const QJsonArray slotList = stateJson(picturesSent(), 2000).value("pictureSlots").toArray();
    // Large slots first, then small, each by number.
    const QJsonArray expected{
        QJsonObject{{"size", 0}, {"slot", 7}, {"cells", 2}, {"picture", false},
                    {"bitmap", devlink::toHexText(largeCells())}},
        QJsonObject{{"size", 1}, {"slot", 30}, {"cells", 1}, {"picture", true},
                    {"bitmap", QString("5A").repeated(128)}},
    };
    QCOMPARE(slotList, expected);
    // The expected bitmap above went through toHexText as well, so this checks the start against
    // digits written by hand.
    QVERIFY(slotList[0].toObject().value("bitmap").toString().startsWith("000102030405"));
}

void StateReportTest::pictureSlotsText()
{
    const QStringList lines = stateText(picturesSent(), 2000).split('\n');
    const qsizetype at = lines.indexOf(QStringLiteral("Picture-text slots: 2"));
    // indexOf gives -1 when the heading is absent, and the slot lines are looked for relative to
    // it.
    QVERIFY(at >= 0);
    // Covers the padding of 7 to 07 and the singular "1 cell".
    QCOMPARE(lines.mid(at + 1, 2), (QStringList{QStringLiteral("  L07: large, 2 cells, from text"),
                                                QStringLiteral("  S30: small, 1 cell, from picture")}));
    QVERIFY(lines.contains(QStringLiteral("Static picture 16 x 2 at 8, 150, colour 109")));
}

QTEST_MAIN(StateReportTest)
#include "test_state_report.moc"
