/*
 * Checks how the operator's choice of receiver becomes an address with an optional queue, or a
 * message saying why it cannot. ResolveDestination takes the option, the text of the address box
 * and the address book, and the option decides which of the two counts. The result holds either a
 * destination or a message, so the tests look at the message first and go on to the address bytes
 * only where a destination is due. CheckAddressText judges the box alone and gives a message just
 * for text that is not acceptable.
 */
#include "link/destination.h"

#include <QtTest>

using namespace devlink;

class DestinationTest : public QObject {
    Q_OBJECT
private slots:
    void queueString();
    void resolve_data();
    void resolve();
    void queueOf256IsRefused();
    void addressBox_data();
    void addressBox();
};

void DestinationTest::queueString()
{
    QCOMPARE(BuildQueueString({}), QString());
    // Each ticked address takes three digits with leading zeros, in the order of the book;
    // unticked ones leave no gap.
    QCOMPARE(BuildQueueString({{1, true}, {22, true}, {255, true}}), QStringLiteral("001022255"));
    QCOMPARE(BuildQueueString({{1, false}, {7, true}, {100, false}}), QStringLiteral("007"));
    QCOMPARE(BuildQueueString({{1, false}}), QString());
}

void DestinationTest::resolve_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QList<QueueEntry>>("entries");
    // -1 marks the rows where no destination may come back.
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("queue");
    QTest::addColumn<QString>("message");
    const QList<QueueEntry> book{{3, true}, {5, false}, {10, true}, {200, true}};
    // The box and the ticked entries are both filled in, and a broadcast has to ignore them.
    QTest::newRow("broadcast") << 0 << "37" << book << 255 << QByteArray() << QString();
    QTest::newRow("one address 37") << 1 << "37" << book << 37 << QByteArray() << QString();
    QTest::newRow("one address rounds 36.6") << 1 << "36.6" << book << 37 << QByteArray() << QString();
    // The unticked 5 is left out and the others keep their order: 3, 10 and 200 are 03 0A C8.
    QTest::newRow("queue 3 10 200") << 2 << "0" << book << 255 << QByteArray::fromHex("030AC8")
                                    << QString();
    QTest::newRow("queue with nothing ticked")
        << 2 << "0" << QList<QueueEntry>{{3, false}} << -1 << QByteArray() << kQueueEmptyText;
    QTest::newRow("queue with empty book") << 2 << "0" << QList<QueueEntry>{} << -1 << QByteArray()
                                           << kQueueEmptyText;
    QTest::newRow("one address with empty box") << 1 << "" << book << -1 << QByteArray()
                                                << kAddressEmptyText;
}

void DestinationTest::resolve()
{
    QFETCH(int, option);
    QFETCH(QString, box);
    QFETCH(QList<QueueEntry>, entries);
    QFETCH(int, address);
    QFETCH(QByteArray, queue);
    QFETCH(QString, message);
    const auto r = ResolveDestination({DestinationOption(option), box, entries});
    QCOMPARE(r.message, message);
    // Leaves before the lines below, which read through the destination and need it to be there.
    if (address < 0) {
        QVERIFY(!r.destination);
        return;
    }
    QVERIFY(r.destination);
    QCOMPARE(int(r.destination->address), address);
    QCOMPARE(r.destination->queueAddresses, queue);
    QCOMPARE(int(r.destination->queueCount()), queue.size());
}

void DestinationTest::queueOf256IsRefused()
{
    QList<QueueEntry> book;
    // The addresses 0 to 254 make 255 entries, the largest count the frame's single count byte can
    // hold; one more has to be refused.
    for (int a = 0; a < 255; ++a)
        book.append({a, true});
    auto r = ResolveDestination({DestinationOption::Queue, "0", book});
    QVERIFY(r.destination);
    QCOMPARE(int(r.destination->queueCount()), 255);
    QCOMPARE(int(quint8(r.destination->queueAddresses.at(254))), 254);
    book.append({7, true});   // a duplicate tick still counts as an entry
    r = ResolveDestination({DestinationOption::Queue, "0", book});
    QVERIFY(!r.destination);
    QCOMPARE(r.message, kQueueTooLongText);
}

void DestinationTest::addressBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // An empty box draws no message here, while ResolveDestination refuses it once a single
    // address is asked for.
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("0") << "0" << QString();
    QTest::newRow("255") << "255" << QString();
    QTest::newRow("255.4 rounds to 255") << "255.4" << QString();
    // Rounding comes before the range check, so 255.6 is refused as 256 while 255.4 passes as 255.
    QTest::newRow("255.6 rounds to 256") << "255.6" << QStringLiteral("地址码不能大于255");
    QTest::newRow("256") << "256" << QStringLiteral("地址码不能大于255");
    QTest::newRow("abc") << "abc" << QStringLiteral("地址码必须为0-255的十进制数");
    // A negative number gets the message for text that is no decimal number from 0 to 255, not the
    // one for values that are too large.
    QTest::newRow("-1") << "-1" << QStringLiteral("地址码必须为0-255的十进制数");
    QTest::newRow("lone minus sign") << "-" << QStringLiteral("地址码必须为0-255的十进制数");
}

void DestinationTest::addressBox()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    const auto m = CheckAddressText(text);
    // No message means accepted, and it is compared as an empty string.
    QCOMPARE(m.value_or(QString()), message);
}

QTEST_GUILESS_MAIN(DestinationTest)
#include "test_destination.moc"
