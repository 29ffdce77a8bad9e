// "扫描连接的设备" from the window: the ticked entries probed whatever the
// destination, the progress while it runs, the report in Form2 with the
// window held until it is closed.

#include "devices/widgets/address_book_panel.h"
#include "platform/gbk_codec.h"
#include "shell/main_window.h"
#include "support/link_rig.h"
#include "widgets/progress_window.h"
#include "widgets/secondary_window.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace testing;

namespace {
// Runs a scan of the ticked address-book entries from the main window against scripted serial
// devices, then checks what was sent, shown and left behind. ScanRig writes the book and its ticks
// and scripts the port before it starts the window, then clears the trace, so a test sees only its
// own writes. The click on Command28 returns when the scan is over. A test that must look in or
// step in earlier therefore hooks clock.onPause or the port's onWrite, and reads the report from
// the secondary window afterwards.
struct ScanRig : LinkRig {
    ScanRig(const QByteArray &book, const QByteArray &ticks)
    {
        // The book goes into the folder that the window is given, converted from the UTF-8 literal
        // to GBK.
        QFile f(QDir(dir.path()).filePath("data.txt"));
        f.open(QIODevice::WriteOnly);
        f.write(platform::toGbk(QString::fromUtf8(book)));
        f.close();
        settings.ensureFolder();
        // One digit for each entry: "1111" leads to four probes, "0000" to none.
        settings.writeFile("Lv1Checked.TXT", QString::fromLatin1(ticks));
        // Device 2 answers its probe; the device set to 5 answers the probe for 4.
        ports.setup = [](FakeSerialPort &p) {
            // Set before startUp(), because the port is made during start-up.
            p.onWrite = [&p](const QByteArray &bytes) {
                // The length is tested first, so at(3) stays inside short writes. In 5A 5B 02 16
                // 01 02 the third byte is the address, so this probe is answered with 02. Probes
                // for 1 and 3 get no answer.
                if (bytes.size() == 6 && bytes.at(3) == 0x16) {
                    const quint8 q = quint8(bytes.at(2));
                    if (q == 2)
                        p.receive(QByteArray(1, char(2)));
                    else if (q == 4)
                        p.receive(QByteArray(1, char(5)));
                }
            };
        };
        // Beeps are noted as clock times, so the gaps between them can be measured.
        window.setBeep([this] { beeps << clock.nowMs(); });
        window.startUp();
        QCoreApplication::processEvents();   // the port test
        trace.events.clear();
    }
    // Constructed before the constructor body runs: the files written there exist at startUp(),
    // but not yet when the window is constructed.
    shell::MainWindow window{link, clock, dialogs, settings, dir.path()};
    QList<qint64> beeps;
    template <typename T> T *find(const QString &name) { return window.findChild<T *>(name); }
    // Drops the six characters of "write " from each matching trace entry, which leaves the frame
    // in hex, in sending order.
    QStringList probes() const
    {
        QStringList out;
        for (const QString &e : trace.matching("write 5A5B"))
            out << e.mid(6);
        return out;
    }
};

// Pairs of lines, the address and then the name. The probes are expected in this order.
const QByteArray kFourDevices = "1\r\n甲\r\n2\r\n乙\r\n3\r\n丙\r\n4\r\n丁\r\n";
} // namespace

class ScanWindowTest : public QObject {
    Q_OBJECT
private slots:
    void reportOfTheTickedEntries();
    void nothingTickedOnlyTellsTheQueue();
    void operatorStopsTheScan();
    void pictures();
};

void ScanWindowTest::reportOfTheTickedEntries()
{
    ScanRig rig(kFourDevices, "1111");
    // With broadcast as the destination, the four separate probes below can only come from the
    // ticks.
    QVERIFY(rig.window.destinationOption() == devlink::DestinationOption::Broadcast);
    QStringList progress;
    // The scan runs inside the click, so its progress can be sampled only while the clock pauses.
    // Repeated texts are dropped, which leaves one for each address.
    rig.clock.onPause = [&] {
        const QString text = rig.window.progressWindow().text();
        if (rig.window.progressWindow().isVisible() && !text.isEmpty() && !progress.contains(text))
            progress << text;
    };
    QTest::mouseClick(rig.find<QPushButton>("Command28"), Qt::LeftButton);

    QCOMPARE(rig.probes(), (QStringList{"5A5B01160102", "5A5B02160102", "5A5B03160102", "5A5B04160102"}));
    QCOMPARE(progress, (QStringList{"正在扫描地址 1（第1个，共4个）…", "正在扫描地址 2（第2个，共4个）…",
                                    "正在扫描地址 3（第3个，共4个）…", "正在扫描地址 4（第4个，共4个）…"}));
    QVERIFY(!rig.window.progressWindow().isVisible());
    // The destination the operator had comes back, and is not stored as a choice.
    QCOMPARE(rig.window.destinationOption(), devlink::DestinationOption::Broadcast);
    QVERIFY(rig.find<QRadioButton>("Option2_0")->isChecked());
    QCOMPARE(rig.file("Gb_Dl_Dz.TXT"), QStringLiteral("<missing>"));

    widgets::SecondaryWindow &report = rig.window.secondaryWindow();
    QVERIFY(report.isVisible());
    QCOMPARE(report.windowTitle(), QString());
    const QStringList lines = report.textBox()->toPlainText().split('\n');
    // Devices 1 and 3 are silent, and 4 is answered with 5, which does not match. Only 2 counts as
    // connected, so 4 splits into 1 and 3.
    QCOMPARE(lines.mid(0, 7), (QStringList{"您共选择了4个设备", "已连接设备：1个", "未连接设备：3个", "",
                                           "已连接设备地址码包括：[2]、", "", "未连接设备地址码包括：[1]、[3]、[4]、"}));
    QCOMPARE(lines.at(8), QStringLiteral("如果错误请检查："));
    QCOMPARE(lines.at(16), QStringLiteral("⑧ 其它没料到的问题 …，自己无法解决可联系供应商"));
    QCOMPARE(report.pos(), widgets::SecondaryWindow::reportPlace(rig.window.frameGeometry()));
    // Three beeps, 50 ms apart.
    QCOMPARE(rig.beeps.size(), 3);
    QCOMPARE(rig.beeps[1] - rig.beeps[0], 50);
    QCOMPARE(rig.beeps[2] - rig.beeps[1], 50);
    // The window waits for the report to be read; the report itself stays usable.
    QVERIFY(rig.window.heldForReport());
    QVERIFY(!rig.find<QPushButton>("Command28")->isEnabled());
    QVERIFY(!rig.find<QPushButton>("Command25_0")->isEnabled());
    QVERIFY(report.isEnabled());
    QVERIFY(report.textBox()->isEnabled());
    QVERIFY(!rig.window.close());   // not while the report is open
    QVERIFY(!rig.port().isOpen());
    report.close();
    QVERIFY(!rig.window.heldForReport());
    QVERIFY(rig.find<QPushButton>("Command28")->isEnabled());
    QVERIFY(rig.find<QPushButton>("Command25_0")->isEnabled());
    // Controls disabled before stay disabled.
    QVERIFY(!rig.find<QComboBox>("Combo1")->isEnabled());
    // Closing the program closes Form2 with it.
    report.ShowTextWindow(QString(), QStringLiteral("再看一次"), 4500, 5000, 5300, 5200);
    // Shown directly and not by a scan, Form2 does not hold the window, so this close is accepted
    // where the earlier one was refused.
    QVERIFY(rig.window.close());
    QVERIFY(!report.isVisible());
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void ScanWindowTest::nothingTickedOnlyTellsTheQueue()
{
    ScanRig rig(kFourDevices, "0000");
    // A choice other than the initial broadcast, so the last check can tell that the refused scan
    // left it alone.
    rig.find<QRadioButton>("Option2_1")->click();
    QTest::mouseClick(rig.find<QPushButton>("Command28"), Qt::LeftButton);
    QCOMPARE(rig.dialogs.texts(), QStringList{QStringLiteral(
                                      "你选择了“按地址队列”发送方式，但尚未编辑设备地址，或没有选择对象地址！")});
    QVERIFY(rig.probes().isEmpty());
    QVERIFY(!rig.window.secondaryWindow().isVisible());
    QVERIFY(!rig.window.heldForReport());
    QCOMPARE(rig.window.destinationOption(), devlink::DestinationOption::OneAddress);
}

void ScanWindowTest::operatorStopsTheScan()
{
    ScanRig rig(kFourDevices, "1111");
    rig.port();   // made at start-up
    // Wraps the scripted handler instead of replacing it: device 2 still answers, and the stop is
    // clicked after its answer but before the write returns.
    rig.ports.last->onWrite = [&rig, previous = rig.ports.last->onWrite](const QByteArray &bytes) {
        previous(bytes);
        if (bytes.size() == 6 && bytes.at(2) == 2)
            rig.window.progressWindow().stopButton()->click();
    };
    QTest::mouseClick(rig.find<QPushButton>("Command28"), Qt::LeftButton);
    QCOMPARE(rig.probes(), (QStringList{"5A5B01160102", "5A5B02160102"}));
    const QStringList lines = rig.window.secondaryWindow().textBox()->toPlainText().split('\n');
    // The address being probed at the stop still counts: 2 of 4 scanned, with 2 connected and 1
    // not. The totals leave out 3 and 4.
    QCOMPARE(lines.mid(0, 4), (QStringList{"扫描已中止：共4个地址，已扫描2个。", "您共选择了2个设备",
                                           "已连接设备：1个", "未连接设备：1个"}));
    QVERIFY(!rig.port().isOpen());
}

void ScanWindowTest::pictures()
{
    ScanRig rig(kFourDevices, "1111");
    QImage during;
    rig.clock.onPause = [&] {
        // The null test keeps the first matching picture; later pauses do not overwrite it.
        if (during.isNull() && rig.window.progressWindow().isVisible()
            && rig.window.progressWindow().text().contains(QStringLiteral("地址 3")))
            during = rig.window.progressWindow().grab().toImage();
    };
    QTest::mouseClick(rig.find<QPushButton>("Command28"), Qt::LeftButton);
    QVERIFY(!during.isNull());
    QVERIFY(during.save(QDir::temp().filePath("captionpub-scan-progress.png")));
    const QImage report = rig.window.secondaryWindow().grab().toImage();
    QVERIFY(report.save(QDir::temp().filePath("captionpub-scan-report.png")));
    // Every line of the report fits the box: no line is wider than the box.
    QPlainTextEdit *box = rig.window.secondaryWindow().textBox();
    // Measured with the box's own font, since another font would give other widths.
    const QFontMetrics metrics(box->font());
    for (const QString &line : box->toPlainText().split('\n'))
        QVERIFY2(metrics.horizontalAdvance(line) < box->viewport()->width(), qPrintable(line));
}

QTEST_MAIN(ScanWindowTest)
#include "test_scan_window.moc"
