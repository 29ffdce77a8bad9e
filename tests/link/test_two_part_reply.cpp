// Two-part replies on a scripted port: parts with a pause between them, the
// body right behind the header, parts in pieces, silence, a reply longer than
// announced, a header that announces nothing, and a port fault.

#include "support/link_rig.h"

#include "link/two_part_reply.h"

#include <QtTest>

using testing::hex;

namespace {

// The body's length is the header's last byte; 0 announces nothing.
int lastByte(const QByteArray &header)
{
    return quint8(header.at(header.size() - 1));
}

struct Arrival {
    int atMs;
    QByteArray bytes;
};

} // namespace

Q_DECLARE_METATYPE(QList<Arrival>)

class TwoPartReplyTest : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void portFault();
};

void TwoPartReplyTest::read_data()
{
    QTest::addColumn<QList<Arrival>>("arrivals");   // ms after the read starts
    QTest::addColumn<QString>("header");            // "Err" for none
    QTest::addColumn<QString>("body");

    QTest::newRow("paused parts") << QList<Arrival>{{10, hex("00 02")}, {110, hex("AA BB")}} << "0002" << "AABB";
    QTest::newRow("back to back") << QList<Arrival>{{10, hex("00 02 AA BB")}} << "0002" << "AABB";
    QTest::newRow("already there") << QList<Arrival>{{0, hex("00 02 AA BB")}} << "0002" << "AABB";
    QTest::newRow("pieces, each within the limit")
        << QList<Arrival>{{400, hex("00")}, {800, hex("02 AA")}, {1200, hex("BB")}} << "0002" << "AABB";
    QTest::newRow("silence before the header") << QList<Arrival>{{600, hex("00 02 AA BB")}} << "Err" << "Err";
    QTest::newRow("half a header") << QList<Arrival>{{10, hex("00")}} << "Err" << "Err";
    QTest::newRow("body late") << QList<Arrival>{{10, hex("00 02")}, {700, hex("AA BB")}} << "0002" << "Err";
    QTest::newRow("body short") << QList<Arrival>{{10, hex("00 02 AA")}} << "0002" << "Err";
    QTest::newRow("body long") << QList<Arrival>{{10, hex("00 02 AA BB CC")}} << "0002" << "Err";
    QTest::newRow("extra byte after the body")
        << QList<Arrival>{{10, hex("00 02 AA BB")}, {50, hex("CC")}} << "0002" << "AABB";
    QTest::newRow("nothing announced") << QList<Arrival>{{10, hex("00 00")}} << "0000" << "Err";
    QTest::newRow("nothing announced, bytes behind") << QList<Arrival>{{10, hex("00 00 AA")}} << "Err" << "Err";
}

void TwoPartReplyTest::read()
{
    QFETCH(QList<Arrival>, arrivals);
    QFETCH(QString, header);
    QFETCH(QString, body);
    testing::LinkRig rig;
    rig.link.setPortNumber(1);
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    const qint64 start = rig.clock.nowMs();
    for (const Arrival &a : arrivals)
        rig.port().scheduleReply(start + a.atMs, a.bytes);
    const devlink::TwoPartReply reply = devlink::ReadTwoPartReply(rig.link, 2, lastByte, 500);
    QCOMPARE(testing::ReplyText(reply.header), header);
    QCOMPARE(testing::ReplyText(reply.body), body);
    // The receive queue is empty afterwards.
    QCOMPARE(rig.link.bytesAvailable(), 0);
    QVERIFY(rig.port().clears > 0);
}

void TwoPartReplyTest::portFault()
{
    testing::LinkRig rig;
    rig.link.setPortNumber(1);
    QCOMPARE(rig.link.OpenPortIfClosed(), 0);
    rig.port().receive(hex("00 02"));
    rig.port().vanish();
    const devlink::TwoPartReply reply = devlink::ReadTwoPartReply(rig.link, 2, lastByte, 500);
    QVERIFY(!reply.header);
    QVERIFY(!reply.body);
}

QTEST_MAIN(TwoPartReplyTest)
#include "test_two_part_reply.moc"
