/*
 * Drives the message panel through its own widgets and checks what comes out at the other end:
 * bytes written to the link, picture slots of the simulated device, slot record files and dialogs.
 * Each test builds a fresh PanelRig, so no slot, record or remembered text carries over. A test
 * sets the controls, refreshes the preview where it is compared, and clicks a download button; the
 * written bytes are then split into header, cell bits and tail. In the downloads that succeed, the
 * bits unpacked again must equal the preview, which ties the picture on screen to the data sent.
 */
#include "pictures/glyph_bitmap.h"
#include "pictures/picture_lists.h"
#include "pictures/widgets/dot_preview.h"
#include "pictures/widgets/picture_text_panel.h"
#include "support/device_rig.h"

#include "platform/gbk_codec.h"
#include "platform/text_files.h"
#include "sim/device_engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace pictures;
using namespace testing;

namespace {
const QString kSong = QStringLiteral("AR PL UMing CN");

// The panel is built from ctx and host(), which come from the base class and so exist before this
// member's initializer runs. The recorder is attached in the constructor body, when both panel and
// recorded have been constructed.
struct PanelRig : DeviceRig {
    PanelRig()
    {
        panel.setFontItems({kSong, QStringLiteral("DejaVu Sans")});
        // Each report becomes one string, size and record text joined by a bar, so one prefix
        // checks both and the list size counts the reports.
        panel.setOnRecorded([this](bool small, const QString &summary) {
            recorded << QStringLiteral("%1|%2").arg(small ? "small" : "large", summary);
        });
    }
    PictureTextPanel panel{ctx, host()};
    QStringList recorded;
    // Ends the whole run with qFatal when no child has this name and type, so callers can use the
    // pointer without a null check.
    template <typename T> T *find(const char *name)
    {
        T *c = panel.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("missing %s", name);
        return c;
    }
    void click(const char *button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
    // The files hold GBK bytes. An absent file reads as the marker text, which keeps "no record
    // was written" apart from an empty record.
    QString recordFile(const char *name) const
    {
        const auto bytes = platform::readFileBytes(settings.folder(), QString::fromLatin1(name));
        return bytes ? platform::fromGbk(*bytes) : QStringLiteral("<missing>");
    }
};

QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Builds the 11 bytes that precede the cell bits. The cell count goes in twice, and the slot is
// passed from 1 but sent from 0: 4 small cells for slot 1, shown at once, give 5A 5B FF 81 01 04
// 01 00 01 00 04. The char casts make each += append one raw byte, zeros included.
QByteArray slotHeader(int cells, bool small, int slot, bool showAtOnce)
{
    QByteArray h = hex("5A 5B FF 81 01");
    h += char(cells);
    h += char(small ? 1 : 0);
    h += char(slot - 1);
    h += char(showAtOnce ? 1 : 0);
    h += char(0);
    h += char(cells);
    return h;
}

// Builds what follows the cell bits: 01, the count twice, A1 F2, then a two-byte code per cell, so
// 5 + 2 × cells bytes, 13 for 4 cells. That repeated code is where a picture and a text download
// differ.
QByteArray slotTail(int cells, bool fromPicture)
{
    QByteArray t = hex("01");
    t += char(cells);
    t += char(cells);
    t += hex("A1 F2");
    for (int i = 0; i < cells; ++i)
        t += fromPicture ? hex("A1 F5") : hex("A1 EE");
    return t;
}
} // namespace

class PictureTextPanelTest : public QObject {
    Q_OBJECT
private slots:
    void holdsItsControls();
    void textDownloadSendsThePreview();
    void smallTextToAnotherSlot();
    void tooLongForTheCells();
    void pictureDownloadShowsTheCells();
    void openingBringsTheLastMessageBack();
    void typedListEntriesAreRefused_data();
    void typedListEntriesAreRefused();
    void modelRule();
};

void PictureTextPanelTest::holdsItsControls()
{
    PanelRig rig;
    QCOMPARE(rig.panel.objectName(), QStringLiteral("Frame10"));
    QCOMPARE(rig.panel.title(), QStringLiteral("编辑滚动图文短信"));
    // The starting text ends with a line break, which stays in the box until a text download trims
    // it.
    QCOMPARE(rig.find<QPlainTextEdit>("Text7")->toPlainText(), QStringLiteral("编辑滚动图文短信\n"));
    QCOMPARE(rig.find<QPlainTextEdit>("Text7")->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(rig.find<QPlainTextEdit>("Text7")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(items(rig.find<QComboBox>("Combo10_0")), (QStringList{"大号", "小号"}));
    QCOMPARE(rig.find<QComboBox>("Combo10_0")->currentIndex(), 0);
    QCOMPARE(items(rig.find<QComboBox>("Combo10_1")), MessageOffsetItems());
    QCOMPARE(rig.find<QComboBox>("Combo10_1")->currentText(), QStringLiteral("原形"));
    QCOMPARE(items(rig.find<QComboBox>("Combo10_2")), MessageZoomItems());
    QCOMPARE(rig.find<QComboBox>("Combo10_2")->currentText(), QStringLiteral("原形"));
    QCOMPARE(items(rig.find<QComboBox>("Combo10_3")), MessageSlotItems());
    QCOMPARE(rig.find<QComboBox>("Combo10_3")->currentText(), QStringLiteral("1"));
    QCOMPARE(items(rig.find<QComboBox>("Combo11")), (QStringList{kSong, "DejaVu Sans"}));
    QCOMPARE(rig.find<QCheckBox>("Check1")->text(), QStringLiteral("粗体"));
    QVERIFY(!rig.find<QCheckBox>("Check1")->isChecked());
    QCOMPARE(rig.find<QCheckBox>("Check3")->text(), QStringLiteral("下载完毕立即显示"));
    QVERIFY(rig.find<QCheckBox>("Check3")->isChecked());
    QCOMPARE(rig.find<QPushButton>("Command2")->text(), QStringLiteral("下载字符"));
    QCOMPARE(rig.find<QPushButton>("Command24")->text(), QStringLiteral("下载图片"));
}

void PictureTextPanelTest::textDownloadSendsThePreview()
{
    PanelRig rig;
    rig.find<QPlainTextEdit>("Text7")->setPlainText(QStringLiteral("图文短信\n\n"));
    rig.panel.updatePreviewNow();
    const QImage shown = rig.panel.preview().dots();
    QCOMPARE(shown.height(), 48);
    QCOMPARE(shown.width() % 48, 0);
    // The width depends on how the font lays out the text, so the cell count is taken from the
    // preview instead of being fixed. Four full-width characters at 48 dots need at least 4 cells.
    const int cells = shown.width() / 48;
    QVERIFY(cells >= 4);
    QCOMPARE(rig.panel.preview().caption(),
             QStringLiteral("点阵 %1 × 48，共%2个字符").arg(shown.width()).arg(cells));

    rig.click("Command2");
    QCOMPARE(rig.dialogs.texts(), QStringList{"操作完成！"});
    const QByteArray written = rig.written();
    QCOMPARE(written.left(11), slotHeader(cells, false, 1, true));
    // A 48 × 48 cell at one bit a dot takes 48 × 48 / 8 = 288 bytes. The bits start at byte 11,
    // right after the header. The tail is compared up to the end of the stream, so surplus bytes
    // fail too.
    const QByteArray cellBits = written.mid(11, cells * 288);
    QCOMPARE(written.mid(11 + cells * 288), slotTail(cells, false));
    // The cells that went out are the dots the preview shows.
    QCOMPARE(UnpackCells(cellBits, 48, shown.width()), shown);
    // The first index is 0 for large and 1 for small slots; the second is the slot number less
    // one.
    const sim::PictureSlot &slot = rig.device().pictureSlots[0][0];
    QCOMPARE(slot.count, cells);
    QCOMPARE(slot.cells, cellBits);
    // The text box loses its trailing breaks and the text is kept.
    QCOMPARE(rig.find<QPlainTextEdit>("Text7")->toPlainText(), QStringLiteral("图文短信"));
    QCOMPARE(rig.panel.lastMessageText(), QStringLiteral("图文短信"));
    QCOMPARE(rig.recorded.size(), 1);
    // The report lists the slots with CR LF between them. Slot 02 carries the no-record text
    // because this fresh rig has filled slot 1 alone.
    QVERIFY(rig.recorded[0].startsWith(QStringLiteral("large|[01]:图文短信\r\n[02]:计算机无信息记录(设备端未知)")));
    QCOMPARE(rig.busyCalls, 1);
}

void PictureTextPanelTest::smallTextToAnotherSlot()
{
    PanelRig rig;
    rig.find<QPlainTextEdit>("Text7")->setPlainText(QStringLiteral("AB"));
    // Index 1 is the small size and index 29 is slot 30, so the header must carry 01 and 1D, and a
    // cell shrinks to 32 × 32 / 8 = 128 bytes.
    rig.find<QComboBox>("Combo10_0")->setCurrentIndex(1);
    rig.find<QComboBox>("Combo10_3")->setCurrentIndex(29);
    rig.find<QCheckBox>("Check3")->setChecked(false);
    rig.panel.updatePreviewNow();
    const QImage shown = rig.panel.preview().dots();
    QCOMPARE(shown.height(), 32);
    const int cells = shown.width() / 32;
    rig.click("Command2");
    const QByteArray written = rig.written();
    QCOMPARE(written.left(11), slotHeader(cells, true, 30, false));
    QCOMPARE(written.mid(11 + cells * 128), slotTail(cells, false));
    QCOMPARE(UnpackCells(written.mid(11, cells * 128), 32, shown.width()), shown);
    QCOMPARE(rig.device().pictureSlots[1][29].count, cells);
    // Slot 30 closes the record, hence endsWith. A small message goes to DXX.TXT and must not
    // create the record of the large ones.
    QVERIFY(rig.recordFile("DXX.TXT").endsWith(QStringLiteral("\r\n[30]:AB")));
    QCOMPARE(rig.recordFile("DXD.TXT"), QStringLiteral("<missing>"));
}

void PictureTextPanelTest::tooLongForTheCells()
{
    PanelRig rig;
    // 42 characters are one more than large cells allow. The preview then has no dots and gives
    // the reason in its caption.
    rig.find<QPlainTextEdit>("Text7")->setPlainText(QStringLiteral("长").repeated(42));
    rig.panel.updatePreviewNow();
    QVERIFY(rig.panel.preview().dots().isNull());
    QVERIFY(rig.panel.preview().caption().startsWith(QStringLiteral("大号字不能存入超过41个字符，当前共有")));
    rig.click("Command2");
    // The click repeats the caption's wording and stops before the link, the record, the report or
    // the remembered text is touched.
    QCOMPARE(rig.dialogs.texts(), QStringList{rig.panel.preview().caption()});
    QVERIFY(rig.written().isEmpty());
    QCOMPARE(rig.recordFile("DXD.TXT"), QStringLiteral("<missing>"));
    QVERIFY(rig.recorded.isEmpty());
    QVERIFY(rig.panel.lastMessageText().isEmpty());
}

void PictureTextPanelTest::pictureDownloadShowsTheCells()
{
    PanelRig rig;
    QImage picture(100, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The inner block ends the painter before the picture is saved. With a one-pixel pen,
        // drawRect(0, 0, 99, 19) reaches column 99 and row 19, the last ones of the 100 x 20
        // picture.
        QPainter p(&picture);
        p.setPen(Qt::black);
        p.drawRect(0, 0, 99, 19);
    }
    const QString path = QDir(rig.dir.path()).filePath("strip.png");
    QVERIFY(picture.save(path));
    // Queues the answer to the file dialog, so it has to be in place before the click.
    rig.dialogs.files << path;
    rig.find<QComboBox>("Combo10_0")->setCurrentIndex(1);
    rig.click("Command24");
    QCOMPARE(rig.dialogs.texts(), QStringList{"操作完成！"});
    const QByteArray written = rig.written();
    QCOMPARE(written.left(11), slotHeader(4, true, 1, true));
    const QByteArray cellBits = written.mid(11, 4 * 128);
    QCOMPARE(written.mid(11 + 4 * 128), slotTail(4, true));
    // 100 x 20 widened with white to four 32-dot cells.
    QCOMPARE(rig.panel.preview().caption(), QStringLiteral("点阵 128 × 32，共4个字符"));
    QCOMPARE(rig.panel.preview().dots(), UnpackCells(cellBits, 32, 128));
    QCOMPARE(rig.panel.preview().dots().pixelIndex(99, 10), 1);    // the frame's right edge
    QCOMPARE(rig.panel.preview().dots().pixelIndex(100, 10), 0);   // the white beyond
    QCOMPARE(rig.panel.preview().dots().pixelIndex(50, 25), 0);    // below the picture
    QCOMPARE(rig.device().pictureSlots[1][0].cells, cellBits);
    // The record gives the widened size, not the 100 x 20 of the file, and the file name without
    // its folder.
    QVERIFY(rig.recorded[0].startsWith(QStringLiteral("small|[01]:(图片128 x 32) strip.png")));
    // The text was not downloaded: opening does not change the box.
    rig.panel.open();
    QCOMPARE(rig.find<QPlainTextEdit>("Text7")->toPlainText(), QStringLiteral("编辑滚动图文短信\n"));
}

// Opening takes the text from the last download, not from the box, and resets offset, zoom and
// slot. The message is remembered with CR LF while QPlainTextEdit returns a plain LF, hence the
// two spellings of one text.
void PictureTextPanelTest::openingBringsTheLastMessageBack()
{
    PanelRig rig;
    auto *text = rig.find<QPlainTextEdit>("Text7");
    text->setPlainText(QStringLiteral("第一条\n第二行"));
    rig.click("Command2");
    QCOMPARE(rig.panel.lastMessageText(), QStringLiteral("第一条\r\n第二行"));
    text->setPlainText(QStringLiteral("改过的"));
    rig.find<QComboBox>("Combo10_1")->setCurrentIndex(3);
    rig.find<QComboBox>("Combo10_2")->setEditText(QStringLiteral("放大99"));
    rig.find<QComboBox>("Combo10_3")->setCurrentIndex(8);
    rig.panel.open();
    QCOMPARE(text->toPlainText(), QStringLiteral("第一条\n第二行"));
    // Both lists must still have 41 entries: opening neither adds the items a second time nor
    // keeps the typed zoom as an entry.
    QCOMPARE(rig.find<QComboBox>("Combo10_1")->count(), 41);
    QCOMPARE(rig.find<QComboBox>("Combo10_1")->currentText(), QStringLiteral("原形"));
    QCOMPARE(rig.find<QComboBox>("Combo10_2")->count(), 41);
    QCOMPARE(rig.find<QComboBox>("Combo10_2")->currentText(), QStringLiteral("原形"));
    QCOMPARE(rig.find<QComboBox>("Combo10_3")->currentText(), QStringLiteral("1"));
}

void PictureTextPanelTest::typedListEntriesAreRefused_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("size") << "Combo10_0" << "中号" << "请选择字符大小";
    QTest::newRow("offset") << "Combo10_1" << "上移21" << "请选择字符垂直调整";
    QTest::newRow("zoom") << "Combo10_2" << "2" << "请选择缩放";
    QTest::newRow("slot") << "Combo10_3" << "31" << "请选择保存位置";
}

void PictureTextPanelTest::typedListEntriesAreRefused()
{
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    PanelRig rig;
    auto *combo = rig.panel.findChild<QComboBox *>(list);
    QVERIFY(combo->isEditable());
    // An editable combo accepts text that matches no entry. The panel has to refuse it, not
    // quietly use the entry chosen earlier.
    combo->setEditText(typed);
    rig.panel.updatePreviewNow();
    QCOMPARE(rig.panel.preview().caption(), message);
    // Both downloads go through the same check. Clearing the messages in each round makes the
    // count of 1 apply to a single button.
    for (const char *button : {"Command2", "Command24"}) {
        rig.dialogs.messages.clear();
        rig.click(button);
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("错误"));
        QCOMPARE(rig.dialogs.messages[0].text, message);
        QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Error);
    }
    QVERIFY(rig.written().isEmpty());
    QCOMPARE(rig.recordFile("DXD.TXT"), QStringLiteral("<missing>"));
    QCOMPARE(rig.recordFile("DXX.TXT"), QStringLiteral("<missing>"));
}

// The offset and zoom boxes follow the flag and the size box does not. Switching it back on shows
// that the lock can be undone.
void PictureTextPanelTest::modelRule()
{
    PanelRig rig;
    rig.panel.setAdjustmentsAllowed(false);
    QVERIFY(!rig.find<QComboBox>("Combo10_1")->isEnabled());
    QVERIFY(!rig.find<QComboBox>("Combo10_2")->isEnabled());
    QVERIFY(rig.find<QComboBox>("Combo10_0")->isEnabled());
    rig.panel.setAdjustmentsAllowed(true);
    QVERIFY(rig.find<QComboBox>("Combo10_1")->isEnabled());
    QVERIFY(rig.find<QComboBox>("Combo10_2")->isEnabled());
}

// The test class is declared in this source file, so the moc output has to be included here as
// well, or its meta-object code would be missing at link time.
QTEST_MAIN(PictureTextPanelTest)
#include "test_picture_text_panel.moc"
