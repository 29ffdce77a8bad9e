/*
 * Drives the static logo panel through its real controls against a simulated device. A test sets
 * boxes and lists by object name, renders the preview or clicks a button, then compares the
 * preview's dots with the bytes that were written and with what the device holds. The central rule
 * is that the preview and the download are the same dots. The text to render goes through an
 * editor outside the panel, renderSource, which other code may overwrite. Rendering is delayed
 * after a change, so the tests call updatePreviewNow before they look at the preview.
 */
#include "pictures/glyph_bitmap.h"
#include "pictures/picture_lists.h"
#include "pictures/widgets/dot_preview.h"
#include "pictures/widgets/static_logo_panel.h"
#include "support/device_rig.h"

#include "sim/device_engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace pictures;
using namespace testing;

namespace {
// The first font in the rig's list, and so the one at index 0 that an unusable font index falls
// back to in paramsRoundTrip.
const QString kSong = QStringLiteral("AR PL UMing CN");

// Order matters here: the panel gets the address of renderSource, so the editor is declared first,
// is built before the panel and outlives it. The base is complete before either, which lets the
// panel take ctx and host() from it.
struct PanelRig : DeviceRig {
    PanelRig() { panel.setFontItems({kSong, QStringLiteral("DejaVu Sans")}); }
    QPlainTextEdit renderSource;
    StaticLogoPanel panel{ctx, host(), &renderSource};
    template <typename T> T *find(const char *name)
    {
        // The object names are the tests' only handle on the controls, so renaming one in the
        // panel breaks them. A missing name ends the whole run with that name in the log, rather
        // than going on with a null pointer.
        T *c = panel.findChild<T *>(QString::fromLatin1(name));
        if (!c)
            qFatal("missing %s", name);
        return c;
    }
    // A real mouse click, so a disabled button does nothing, just as for a user.
    void click(const char *button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
};

QStringList items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// The 0x88 header of a broadcast static picture with the panel's default
// display parameters.
QByteArray defaultHeader(QSize size)
{
    // The header is 16 bytes long. Width goes in as whole bytes per row, height as two bytes with
    // the high one first: 112 x 20 gives 14, 0, 20. Then come offset 8 (08), position 150 (00 96)
    // and colour 48 (30), the same defaults that ReadDisplayParameters gives.
    QByteArray h = hex("5A 5B FF 88");
    h += char(size.width() / 8);
    h += char(size.height() >> 8);
    h += char(size.height() & 0xFF);
    h += hex("08 00 96 30 00 00 00 00 00");
    return h;
}
} // namespace

class StaticLogoPanelTest : public QObject {
    Q_OBJECT
private slots:
    void holdsItsControls();
    void boxChecks_data();
    void boxChecks();
    void arrangement();
    void openingTakesTheTextAsItStands();
    void characterDownloadSendsThePreview();
    void greyAdjustMovesPreviewAndSend();
    void trailingPunctuationInPreviewAndSend_data();
    void trailingPunctuationInPreviewAndSend();
    void typedListEntriesAreRefused_data();
    void typedListEntriesAreRefused();
    void displayParametersOnly();
    void pictureDownloadShowsThePicture();
    void previewWaitsForTypingToPause();
    void previewTellsWhyNothingShows();
    void paramsRoundTrip();
    void previewEnlargesOrShrinks_data();
    void previewEnlargesOrShrinks();
};

void StaticLogoPanelTest::previewEnlargesOrShrinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dotSize");
    QTest::addColumn<bool>("enlarged");
    QTest::newRow("small logo") << "AB" << "8" << true;
    // 25 characters in cells of 32 dots reach to about column 800, more than the preview can show
    // at actual size. The test checks that assumption first.
    QTest::newRow("wider than the preview") << "宽" + QStringLiteral("字").repeated(24) << "32" << false;
}

void StaticLogoPanelTest::previewEnlargesOrShrinks()
{
    QFETCH(QString, text);
    QFETCH(QString, dotSize);
    QFETCH(bool, enlarged);
    PanelRig rig;
    rig.find<QPlainTextEdit>("RichTextBox4")->setPlainText(text);
    rig.find<QLineEdit>("Text12")->setText(dotSize);
    rig.panel.updatePreviewNow();
    DotPreview &preview = rig.panel.preview();
    const QImage dots = preview.dots();
    QVERIFY(!dots.isNull());
    // Grabbing paints the widget into an image, so the test sees what a user would and not just
    // the stored dots.
    const QImage shot = preview.grab().toImage();
    const double zoom = preview.zoom();
    if (!enlarged) {
        QVERIFY(dots.width() > preview.width());
        // A shrunken picture has no exact pixel for each dot, so only the zoom factor is checked.
        QVERIFY(zoom > 0 && zoom < 1);
        return;
    }
    QVERIFY(zoom >= 2);
    // The enlargement beside the actual size repeats every dot zoom x zoom times.
    const int left = dots.width() + 6;
    // On a scaled screen the grabbed image has more pixels than the widget has units, so widget
    // positions are multiplied by this ratio.
    const qreal ratio = shot.devicePixelRatio();
    for (int y = 0; y < dots.height(); ++y) {
        for (int x = 0; x < dots.width(); ++x) {
            // A set dot is painted white and a clear one black.
            const QRgb expected = dots.pixelIndex(x, y) == 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            // Checks the dot at actual size, then the first and last pixel of its enlarged square.
            // With 16 columns and zoom 3, dot x = 2 covers 28 to 30, so 28 and 30 are compared. An
            // error in size or start shows up at one of these.
            for (const QPoint at : {QPoint(x, y), QPoint(left + x * int(zoom), y * int(zoom)),
                                    QPoint(left + x * int(zoom) + int(zoom) - 1, y * int(zoom) + int(zoom) - 1)})
                QCOMPARE(shot.pixel(int(at.x() * ratio), int(at.y() * ratio)) | 0xFF000000, expected);
        }
    }
}

void StaticLogoPanelTest::holdsItsControls()
{
    PanelRig rig;
    QCOMPARE(rig.panel.objectName(), QStringLiteral("Frame12"));
    QCOMPARE(rig.panel.title(), QStringLiteral("编辑静止图文台标"));
    QCOMPARE(rig.find<QRadioButton>("Option5_0")->text(), QStringLiteral("文字横排"));
    QCOMPARE(rig.find<QRadioButton>("Option5_1")->text(), QStringLiteral("文字纵排"));
    QVERIFY(rig.find<QRadioButton>("Option5_0")->isChecked());
    QCOMPARE(rig.find<QLineEdit>("Text12")->text(), QStringLiteral("32"));
    QCOMPARE(items(rig.find<QComboBox>("Combo4")).size(), 17);
    QCOMPARE(rig.find<QComboBox>("Combo4")->currentText(), QStringLiteral("5"));
    QCOMPARE(items(rig.find<QComboBox>("Combo15")), VerticalShiftItems());
    QCOMPARE(rig.find<QComboBox>("Combo15")->currentText(), QStringLiteral("原形"));
    QCOMPARE(items(rig.find<QComboBox>("Combo17")), HeightItems());
    QCOMPARE(rig.find<QComboBox>("Combo17")->currentIndex(), 0);
    QCOMPARE(items(rig.find<QComboBox>("Combo16")), (QStringList{kSong, "DejaVu Sans"}));
    QCOMPARE(rig.find<QCheckBox>("Check4")->text(), QStringLiteral("粗体"));
    QVERIFY(rig.find<QCheckBox>("Check4")->isChecked());
    QCOMPARE(rig.find<QLineEdit>("Text22")->text(), QStringLiteral("8"));
    QCOMPARE(rig.find<QLineEdit>("Text9")->text(), QStringLiteral("150"));
    QCOMPARE(rig.find<QComboBox>("Combo27")->currentText(), QStringLiteral("⒉字符较亮"));
    QCOMPARE(rig.find<QComboBox>("Combo13")->currentText(), QStringLiteral("⒘无背景全透明"));
    QCOMPARE(rig.find<QLineEdit>("Text23")->text(), QStringLiteral("50"));
    QCOMPARE(rig.find<QLineEdit>("Text15")->text(), QStringLiteral("0"));
    QCOMPARE(rig.find<QPushButton>("Command31")->text(), QStringLiteral("字符下载"));
    QCOMPARE(rig.find<QPushButton>("Command14")->text(), QStringLiteral("修改显示参数"));
    QCOMPARE(rig.find<QPushButton>("Command30")->text(), QStringLiteral("图片下载"));
    // logoText gives line ends as CR LF, while the edit box holds plain LF, as the next check
    // shows.
    QCOMPARE(rig.panel.logoText(), QStringLiteral("欢迎使用多功能彩色滚动字幕机。\r\n"));
    QCOMPARE(rig.find<QPlainTextEdit>("RichTextBox4")->toPlainText(),
             QStringLiteral("欢迎使用多功能彩色滚动字幕机。\n"));
}

void StaticLogoPanelTest::boxChecks_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");   // empty: accepted
    QTest::addColumn<QString>("after");
    QTest::newRow("dot size letters") << "Text12" << "3a" << "输入应为数字" << "32";
    // The two rows meet at the pixel limit in the message: 515 * 515 = 265225 is above 265216,
    // while 514 * 514 = 264196 is below it.
    QTest::newRow("dot size 515") << "Text12" << "515"
                                  << "字符原形最大点阵不能超过512*512，最大像素不能超过265216" << "32";
    QTest::newRow("dot size 514") << "Text12" << "514" << "" << "514";
    // An empty box is accepted while typing, since it has to be cleared to type a new size. The
    // preview is what complains about it.
    QTest::newRow("dot size empty") << "Text12" << "" << "" << "";
    QTest::newRow("position letters") << "Text9" << "x" << "输入应为数字" << "70";
    QTest::newRow("position 591") << "Text9" << "591"
                                  << "Pal制式取值范围最大值为590，Ntsc制式取值范围最大值为490" << "70";
    QTest::newRow("position 590") << "Text9" << "590" << "" << "590";
    QTest::newRow("seconds letters") << "Text15" << "1a" << "定时时间必须为十进制数" << "0";
    QTest::newRow("seconds 60001") << "Text15" << "60001" << "定时时间不能大于60000秒(16.6小时)" << "0";
    QTest::newRow("seconds 60000") << "Text15" << "60000" << "" << "60000";
    // A sign alone stays in the box without a message, so that a negative number can be typed.
    QTest::newRow("grey sign first") << "Text23" << "-" << "" << "-";
    QTest::newRow("grey -650") << "Text23" << "-650" << "" << "-650";
    QTest::newRow("grey 651") << "Text23" << "651" << "数值应在-650～650之间" << "";
    QTest::newRow("grey letters") << "Text23" << "a1" << "输入应为-650～650之间的十进制数字" << "";
}

void StaticLogoPanelTest::boxChecks()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, after);
    PanelRig rig;
    auto *edit = rig.panel.findChild<QLineEdit *>(box);
    // Setting the text from code fires the same check as typing does.
    edit->setText(typed);
    if (message.isEmpty()) {
        QVERIFY(rig.dialogs.messages.isEmpty());
    } else {
        // Exactly one message: the text that replaces the refused one passes the check itself and
        // must not raise a second.
        QCOMPARE(rig.dialogs.messages.size(), 1);
        QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("错误"));
        QCOMPARE(rig.dialogs.messages[0].text, message);
        QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Error);
    }
    // A refused text is replaced by the check's own text, which is not always what the box opened
    // with: the position opens with 150 but falls back to 70.
    QCOMPARE(edit->text(), after);
}

void StaticLogoPanelTest::arrangement()
{
    PanelRig rig;
    auto *box = rig.find<QPlainTextEdit>("RichTextBox4");
    box->setPlainText(QStringLiteral("AB\n中文"));
    // Each change in the box is copied to the outside editor at once, without waiting for the
    // preview.
    QCOMPARE(rig.renderSource.toPlainText(), QStringLiteral("AB\n中文"));

    QTest::mouseClick(rig.find<QRadioButton>("Option5_1"), Qt::LeftButton);
    // Lines become columns, read from right to left: "AB" is the right column and "中文" the left,
    // so the first row is "中A" and the second "文B".
    QCOMPARE(box->toPlainText(), QStringLiteral("中A\n文B"));
    QCOMPARE(rig.renderSource.toPlainText(), QStringLiteral("中A\n文B"));
    // While the text is vertical the box can't be edited and the vertical button is disabled.
    // Otherwise a second click would turn the text again, or an edit would be lost when the
    // horizontal text comes back.
    QVERIFY(box->isReadOnly());
    QVERIFY(!rig.find<QRadioButton>("Option5_1")->isEnabled());
    QCOMPARE(rig.panel.logoText(), QStringLiteral("中A\r\n文B"));

    QTest::mouseClick(rig.find<QRadioButton>("Option5_0"), Qt::LeftButton);
    // The horizontal text returns exactly as it was typed, which also makes the box editable
    // again.
    QCOMPARE(box->toPlainText(), QStringLiteral("AB\n中文"));
    QCOMPARE(rig.renderSource.toPlainText(), QStringLiteral("AB\n中文"));
    QVERIFY(!box->isReadOnly());
    QVERIFY(rig.find<QRadioButton>("Option5_1")->isEnabled());
    QVERIFY(rig.dialogs.messages.isEmpty());
}

void StaticLogoPanelTest::openingTakesTheTextAsItStands()
{
    PanelRig rig;
    rig.find<QPlainTextEdit>("RichTextBox4")->setPlainText(QStringLiteral("AB\n中文"));
    QTest::mouseClick(rig.find<QRadioButton>("Option5_1"), Qt::LeftButton);
    rig.renderSource.setPlainText(QStringLiteral("编辑框的文字"));   // the static layout copied the editor
    // Opening puts the logo's text back into the shared editor and takes the text in the box as
    // the new starting point. The earlier "AB\n中文" is forgotten.
    rig.panel.open();
    QCOMPARE(rig.renderSource.toPlainText(), QStringLiteral("中A\n文B"));
    // Opened while vertical: the vertical text is what "文字横排" brings back.
    QTest::mouseClick(rig.find<QRadioButton>("Option5_0"), Qt::LeftButton);
    QCOMPARE(rig.find<QPlainTextEdit>("RichTextBox4")->toPlainText(), QStringLiteral("中A\n文B"));
}

void StaticLogoPanelTest::characterDownloadSendsThePreview()
{
    PanelRig rig;
    rig.find<QPlainTextEdit>("RichTextBox4")->setPlainText(QStringLiteral("台标\nLOGO"));
    rig.panel.updatePreviewNow();
    const QImage shown = rig.panel.preview().dots();
    QVERIFY(!shown.isNull());
    // Two lines of 32 dots, 5 apart.
    QCOMPARE(shown.height(), 69);
    QCOMPARE(rig.panel.preview().caption(), QStringLiteral("点阵 %1 × 69").arg(shown.width()));

    rig.click("Command31");
    QVERIFY(rig.dialogs.messages.isEmpty());
    const QByteArray written = rig.written();
    QCOMPARE(written.left(16), defaultHeader(shown.size()));
    // The bits that went out are the dots the preview shows.
    QCOMPARE(written.size(), 16 + shown.width() / 8 * shown.height());
    // UnpackRows turns the sent bits back into an image, so that every dot can be compared, not
    // just the size.
    QCOMPARE(UnpackRows(written.mid(16), shown.size()), shown);
    // The simulated device has read the stream by itself, so this shows that the header and the
    // bitmap fit together and not only that the bytes match.
    const sim::StaticCaption &held = rig.device().still;
    QCOMPARE(held.kind, sim::StaticCaption::Picture);
    QCOMPARE(held.bitmap, written.mid(16));
    QCOMPARE(rig.busyCalls, 1);
    QCOMPARE(rig.prompts.shown.last(), QStringLiteral("flash 操作完成 2000"));
}

void StaticLogoPanelTest::greyAdjustMovesPreviewAndSend()
{
    PanelRig rig;
    // A character with sloping strokes, rendered at the two ends of the permitted range to make
    // the difference as large as possible.
    rig.find<QPlainTextEdit>("RichTextBox4")->setPlainText(QStringLiteral("灰"));
    auto *grey = rig.find<QLineEdit>("Text23");
    grey->setText(QStringLiteral("-650"));
    rig.panel.updatePreviewNow();
    const QImage light = rig.panel.preview().dots();
    grey->setText(QStringLiteral("650"));
    rig.panel.updatePreviewNow();
    const QImage dark = rig.panel.preview().dots();
    // The adjustment may change which dots are set but not the size of the picture.
    QCOMPARE(light.size(), dark.size());
    QVERIFY(light != dark);   // the grey edge pixels count one way, then the other

    rig.click("Command31");
    // The box still holds 650, so the sent picture must be the dark one. This shows that the
    // download uses the adjustment too and not just the preview.
    QCOMPARE(UnpackRows(rig.written().mid(16), dark.size()), dark);
}

void StaticLogoPanelTest::trailingPunctuationInPreviewAndSend_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<int>("dots");
    // Three marks at three sizes give nine rows. These marks fill only part of their cell, so they
    // show whether the end of the text is cut off or padded wrongly.
    for (const QString mark : {QStringLiteral("。"), QStringLiteral("！"), QStringLiteral("，")}) {
        for (int dots : {16, 32, 48})
            QTest::addRow("%s %d", qPrintable(mark), dots) << mark << dots;
    }
}

void StaticLogoPanelTest::trailingPunctuationInPreviewAndSend()
{
    QFETCH(QString, mark);
    QFETCH(int, dots);
    PanelRig rig;
    rig.find<QLineEdit>("Text12")->setText(QString::number(dots));
    rig.find<QPlainTextEdit>("RichTextBox4")->setPlainText(QStringLiteral("欢迎光临") + mark);
    rig.panel.updatePreviewNow();
    const QImage shown = rig.panel.preview().dots();
    QVERIFY(!shown.isNull());

    rig.click("Command31");
    QVERIFY(rig.dialogs.messages.isEmpty());
    const QByteArray bits = rig.written().mid(16);
    // The preview must include the mark just as the download does.
    QCOMPARE(UnpackRows(bits, shown.size()), shown);
    // The right-most set bit lies in the mark's cell, the fifth.
    const int rowBytes = shown.width() / 8;
    int lastInk = -1;
    for (int i = 0; i < bits.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            if (quint8(bits[i]) & (0x80 >> bit))
                lastInk = std::max(lastInk, i % rowBytes * 8 + bit);
        }
    }
    // Four characters come before the mark, so its cell starts at 4 * dots. For 32 dots that is
    // columns 128 to 159. Ink left of it means the mark was lost.
    QVERIFY2(lastInk >= 4 * dots && lastInk < 5 * dots, qPrintable(QString::number(lastInk)));
    // The width is the last inked column rounded up to a multiple of 16: column 131 gives 147 / 16
    // * 16 = 144, and so does column 143, while column 144 gives 160.
    QCOMPARE(shown.width(), (lastInk + 16) / 16 * 16);
}

void StaticLogoPanelTest::typedListEntriesAreRefused_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // The lists are editable, so a user can type something that isn't in them. No value belongs to
    // such a text, and it is refused rather than replaced.
    QTest::newRow("line spacing") << "Combo4" << "99" << "请选择行距";
    QTest::newRow("vertical shift") << "Combo15" << "上移" << "请选择字符垂直调整";
    QTest::newRow("extra height") << "Combo17" << "+61" << "请选择增高";
}

void StaticLogoPanelTest::typedListEntriesAreRefused()
{
    QFETCH(QString, list);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    PanelRig rig;
    auto *combo = rig.panel.findChild<QComboBox *>(list);
    QVERIFY(combo->isEditable());
    combo->setEditText(typed);
    rig.panel.updatePreviewNow();
    // The preview gives the reason in its caption and opens no dialog; the download gives the same
    // reason as an error message.
    QCOMPARE(rig.panel.preview().caption(), message);
    QVERIFY(rig.panel.preview().dots().isNull());
    rig.click("Command31");
    // One message after both steps, so the preview added none. Nothing may reach the device.
    QCOMPARE(rig.dialogs.messages.size(), 1);
    QCOMPARE(rig.dialogs.messages[0].title, QStringLiteral("错误"));
    QCOMPARE(rig.dialogs.messages[0].text, message);
    QCOMPARE(rig.dialogs.messages[0].icon, platform::MessageIcon::Error);
    QVERIFY(rig.written().isEmpty());
}

void StaticLogoPanelTest::displayParametersOnly()
{
    PanelRig rig;
    rig.find<QLineEdit>("Text22")->setText(QStringLiteral("12"));
    rig.find<QLineEdit>("Text9")->setText(QStringLiteral("590"));
    rig.find<QComboBox>("Combo27")->setCurrentIndex(4);   // "⒌浅黄黑背景": 109 whatever the background
    rig.find<QComboBox>("Combo13")->setCurrentIndex(3);
    rig.click("Command14");
    QVERIFY(rig.dialogs.messages.isEmpty());
    // The typed values can be read in the bytes: 0C is offset 12, 02 4E is position 590 and 6D is
    // colour 109. The command byte is 8B instead of 88, and no bitmap follows.
    QCOMPARE(rig.written(), hex("5A 5B FF 8B 0C 02 4E 6D 00 01 00"));
    QCOMPARE(rig.prompts.shown.last(), QStringLiteral("flash 操作完成 1000"));
}

void StaticLogoPanelTest::pictureDownloadShowsThePicture()
{
    PanelRig rig;
    // 100 is deliberately not a multiple of 16, so the picture has to be widened.
    QImage picture(100, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.setPen(Qt::black);
        // An outline reaches one pixel past the given width and height, so this frame covers
        // columns 0 to 99 and rows 0 to 19, the whole picture.
        p.drawRect(0, 0, 99, 19);
        p.drawLine(3, 3, 60, 16);
    }
    const QString path = QDir(rig.dir.path()).filePath("mark.png");
    QVERIFY(picture.save(path));
    // The answer that the rig gives when the panel asks for a file.
    rig.dialogs.files << path;
    // An empty grey box counts as 0, and the download writes that 0 back into the box.
    rig.find<QLineEdit>("Text23")->setText(QString());
    rig.click("Command30");
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.find<QLineEdit>("Text23")->text(), QStringLiteral("0"));
    const QByteArray written = rig.written();
    // 100 columns are rounded up to 112, which is 14 bytes a row, for 20 rows.
    QCOMPARE(written.size(), 16 + 14 * 20);
    QCOMPARE(written.left(16), defaultHeader(QSize(112, 20)));
    const QByteArray bitmap = written.mid(16);
    QCOMPARE(rig.device().still.bitmap, bitmap);
    // The preview shows the picture as it went out, widened to 112 columns.
    QCOMPARE(rig.panel.preview().caption(), QStringLiteral("点阵 112 × 20"));
    QCOMPARE(rig.panel.preview().dots(), UnpackRows(bitmap, QSize(112, 20)));
    QCOMPARE(rig.panel.preview().dots().pixelIndex(0, 0), 1);   // the frame's corner, lit
    // Inside the frame and above the slanting line, which starts at row 3, so the dot must stay
    // clear.
    QCOMPARE(rig.panel.preview().dots().pixelIndex(50, 1), 0);
    // Until the logo's controls change.
    rig.find<QCheckBox>("Check4")->setChecked(false);
    rig.panel.updatePreviewNow();
    QVERIFY(rig.panel.preview().dots().size() != QSize(112, 20));
}

void StaticLogoPanelTest::previewWaitsForTypingToPause()
{
    PanelRig rig;
    // The panel is shown so that the box can take the focus before keys are sent to it.
    rig.panel.show();
    rig.panel.updatePreviewNow();
    const QImage before = rig.panel.preview().dots();
    auto *box = rig.find<QPlainTextEdit>("RichTextBox4");
    box->setFocus();
    // The default text ends with a line break, so the typed text lands on a second line.
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("TV-1 LOGO"));
    // Keystrokes only ask for a rendering; it comes once typing rests.
    QCOMPARE(rig.panel.preview().dots(), before);
    // Renders at once instead of waiting for the pause, which keeps the test independent of the
    // delay.
    rig.panel.updatePreviewNow();
    QVERIFY(rig.panel.preview().dots() != before);
    QCOMPARE(rig.renderSource.toPlainText(), QStringLiteral("欢迎使用多功能彩色滚动字幕机。\nTV-1 LOGO"));
}

void StaticLogoPanelTest::previewTellsWhyNothingShows()
{
    PanelRig rig;
    // 20 lines of 32 dots are far higher than the devices' 560 lines.
    rig.find<QPlainTextEdit>("RichTextBox4")->setPlainText(QStringLiteral("高\n").repeated(20));
    rig.panel.updatePreviewNow();
    QVERIFY(rig.panel.preview().dots().isNull());
    QCOMPARE(rig.panel.preview().caption(), QStringLiteral("字符转换成图片后图片的高度不能大于560线"));
    // The text is still too high, yet the message is now about the dot size: without a size there
    // is no height to judge.
    rig.find<QLineEdit>("Text12")->setText(QString());
    rig.panel.updatePreviewNow();
    QCOMPARE(rig.panel.preview().caption(), QStringLiteral("请输入字符点阵"));
}

void StaticLogoPanelTest::paramsRoundTrip()
{
    PanelRig rig;
    settings::StaticPictureParams p;
    // 48, 20, 300, -100 and bold off all differ from what the panel opens with, so a value that
    // setParams drops would show in the comparison.
    p.dotSize = "48";
    p.lineSpacing = 3;
    p.font = 1;
    p.verticalShift = 50;
    p.height = 4;
    p.bold = 0;
    p.horizontalOffset = "20";
    p.verticalOffset = "300";
    p.background = 5;
    p.grey = "-100";
    p.colour = 7;
    rig.panel.setParams(p);
    QCOMPARE(rig.panel.params(), p);
    QCOMPARE(rig.find<QComboBox>("Combo16")->currentText(), QStringLiteral("DejaVu Sans"));
    // Values the boxes' checks refuse give way to the checks' texts, quietly.
    p.dotSize = "999";
    p.verticalOffset = "600";
    p.grey = "700";
    p.font = 5;
    rig.panel.setParams(p);
    QVERIFY(rig.dialogs.messages.isEmpty());
    QCOMPARE(rig.panel.params().dotSize, QStringLiteral("32"));
    QCOMPARE(rig.panel.params().verticalOffset, QStringLiteral("70"));
    QCOMPARE(rig.panel.params().grey, QString());
    QCOMPARE(rig.panel.params().font, 0);
}

// Widgets need a full application object, unlike the tests of the plain functions.
QTEST_MAIN(StaticLogoPanelTest)
#include "test_static_logo_panel.moc"
