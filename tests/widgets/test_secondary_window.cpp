// The secondary window: the text view's sizes, title and lines, that it does
// not block, what closing it does, and the splash.

#include "platform/font_faces.h"
#include "widgets/prepared_label.h"
#include "widgets/secondary_window.h"
#include "widgets/twips.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextBlock>
#include <QtTest>

namespace {

// Where a look at the window goes; set CAPTIONPUB_PICTURES to keep them.
void keepPicture(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("CAPTIONPUB_PICTURES");
    // Whether the picture could be saved is not checked; it is there to be looked at and decides
    // no test.
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Every visible child lies wholly inside the window's client area.
void verifyChildrenInside(QWidget &w)
{
    // Direct children only: geometry() is in the parent's coordinates, so a deeper child would be
    // measured from the wrong corner.
    for (QWidget *child : w.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Asks whether the child would show with the window, so what the current view hides, such
        // as the splash lines behind a text, does not count.
        if (!child->isVisibleTo(&w))
            continue;
        QVERIFY2(w.rect().contains(child->geometry()),
                 qPrintable(child->objectName() + QStringLiteral(" leaves the window")));
    }
}

// A label's text fits its width in its own font.
void verifyLabelFits(const QLabel *label)
{
    // Measures the text as one line, so it suits labels that do not wrap.
    const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
    QVERIFY2(needed <= label->width(), qPrintable(label->text()));
    QVERIFY(QFontMetrics(label->font()).height() <= label->height());
}

// 17 lines, each closed with a carriage return and line feed, four of them empty or more than a
// screen line of text; the line counts in textShownLineByLine follow from it, so a change here
// changes them too.
const QString kReport = QStringLiteral(
    "您共选择了4个设备\r\n已连接设备：1个\r\n未连接设备：3个\r\n\r\n"
    "已连接设备地址码包括：[2]、\r\n\r\n未连接设备地址码包括：[1]、[3]、[4]、\r\n\r\n"
    "如果错误请检查：\r\n① RS485(RS232)通信连线是否连接好？\r\n② 通信端口及波特率是否设置正确？\r\n"
    "③ 各无线数传模块是否连接好？\r\n④ 各无线数传模块参数是否设置正确？\r\n"
    "⑤ 以太网转RS485(RS232)模块是否连接好？\r\n⑥ 以太网转RS485(RS232)模块参数是否设置正确？\r\n"
    "⑦ 或者重新扫描试试\r\n⑧ 其它没料到的问题 …，自己无法解决可联系供应商\r\n");

} // namespace

// The tests make a window of their own and drive it through its public calls: ShowTextWindow for a
// text, ShowView for another widget, showSplash and hideSplash for the splash. Most of them look
// at it right after the call; only those that need real keys or a first paint wait for the window
// to be exposed.
class SecondaryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void textWindowSizes_data();
    void textWindowSizes();
    void textShownLineByLine();
    void doesNotBlock();
    void closingEnablesTheOwnerAndShowsTheBoxAgain();
    void hidingIsNotClosing();
    void escapeCloses_data();
    void escapeCloses();
    void reportPlace();
    void splash();
    void splashLinesDrawnAhead();
    void splashGivesWayToText();
    void textBoxInTheSongFace_data();
    void textBoxInTheSongFace();
};

void SecondaryWindowTest::textWindowSizes_data()
{
    QTest::addColumn<int>("boxHeight");
    QTest::addColumn<int>("boxWidth");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("windowHeight");
    // The pixels are the twips divided by 15 and rounded to the nearest. For the scan report the
    // box is 5000 / 15 = 333 by 4500 / 15 = 300, and the window (5300 - 120) / 15 = 345 by (5200 -
    // 510) / 15 = 312.67, so 313.
    QTest::addColumn<QRect>("boxPixels");
    QTest::addColumn<QSize>("windowPixels");
    // Box at 120, 120; the window's inside is its outside less 120 x 510.
    QTest::newRow("scan report") << 4500 << 5000 << 5300 << 5200
                                 << QRect(8, 8, 333, 300) << QSize(345, 313);
    QTest::newRow("help") << 8600 << 8300 << 8600 << 9300
                          << QRect(8, 8, 553, 573) << QSize(565, 586);
}

void SecondaryWindowTest::textWindowSizes()
{
    QFETCH(int, boxHeight);
    QFETCH(int, boxWidth);
    QFETCH(int, windowWidth);
    QFETCH(int, windowHeight);
    QFETCH(QRect, boxPixels);
    QFETCH(QSize, windowPixels);

    widgets::SecondaryWindow form(nullptr);
    // Mind the order: the box takes height before width, the window width before height. Swapped
    // numbers would compile just as well.
    form.ShowTextWindow(QString(), kReport, boxHeight, boxWidth, windowWidth, windowHeight);
    QCOMPARE(form.textBox()->geometry(), boxPixels);
    // The same sizes once more through twips(), which ties the table's pixels to the conversion.
    QCOMPARE(form.textBox()->size(), QSize(widgets::twips(boxWidth), widgets::twips(boxHeight)));
    QCOMPARE(form.size(), windowPixels);
    QCOMPARE(form.size(), QSize(widgets::twips(windowWidth - 120), widgets::twips(windowHeight - 510)));
    // Equal limits mean that the operator cannot resize the window.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    verifyChildrenInside(form);
    // The report reads whole: no line wrapped, nothing to scroll sideways.
    QCoreApplication::processEvents();
    QPlainTextEdit *box = form.textBox();
    // lineCount() counts the lines after layout, so 2 would mean that the box is too narrow for
    // that line.
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
        QVERIFY2(b.layout()->lineCount() == 1, qPrintable(b.text()));
    QCOMPARE(box->horizontalScrollBar()->maximum(), 0);
    QVERIFY(!box->horizontalScrollBar()->isVisible());
    keepPicture(form, QStringLiteral("secondary_window_") + QTest::currentDataTag());
}

void SecondaryWindowTest::textShownLineByLine()
{
    widgets::SecondaryWindow form(nullptr);
    form.ShowTextWindow(QStringLiteral("获得指定地址的静止字幕信息"), QStringLiteral("第一行\r\n\r\n第三行"),
                        3600, 5600, 5600, 4000);
    QCOMPARE(form.windowTitle(), QStringLiteral("获得指定地址的静止字幕信息"));
    QPlainTextEdit *box = form.textBox();
    QCOMPARE(box->objectName(), QStringLiteral("RichTextBox1"));
    QVERIFY(box->isReadOnly());
    // Two line ends make three blocks, the middle one empty: a pair of carriage return and line
    // feed must count once, not twice.
    QCOMPARE(box->document()->blockCount(), 3);
    QCOMPARE(box->document()->findBlockByNumber(0).text(), QStringLiteral("第一行"));
    QCOMPARE(box->document()->findBlockByNumber(1).text(), QString());
    QCOMPARE(box->document()->findBlockByNumber(2).text(), QStringLiteral("第三行"));
    QVERIFY(!box->toPlainText().contains(QLatin1Char('\r')));

    // A report: 17 lines and the empty one after its last line end.
    form.ShowTextWindow(QString(), kReport, 4500, 5000, 5300, 5200);
    QCOMPARE(form.windowTitle(), QString());
    // The same window and box take the second text: 18 blocks, not 18 on top of the first three,
    // so the old text was replaced.
    QCOMPARE(box->document()->blockCount(), 18);
    QCOMPARE(box->document()->findBlockByNumber(6).text(), QStringLiteral("未连接设备地址码包括：[1]、[3]、[4]、"));
    QCOMPARE(box->document()->findBlockByNumber(16).text(),
             QStringLiteral("⑧ 其它没料到的问题 …，自己无法解决可联系供应商"));
}

void SecondaryWindowTest::doesNotBlock()
{
    QWidget owner;
    owner.show();
    widgets::SecondaryWindow form(&owner);
    // Having an owner must not turn it into a part of the owner's surface: it stays a window of
    // its own.
    QVERIFY(form.isWindow());
    QCOMPARE(form.parentWidget(), &owner);
    QCOMPARE(form.windowModality(), Qt::NonModal);
    form.ShowTextWindow(QString(), kReport, 4500, 5000, 5300, 5200);
    // Back here with the window up: nothing waited for the operator.
    QVERIFY(form.isVisible());
    QVERIFY(form.textBox()->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(owner.isEnabled());
}

void SecondaryWindowTest::closingEnablesTheOwnerAndShowsTheBoxAgain()
{
    QWidget owner;
    owner.show();
    widgets::SecondaryWindow form(&owner);
    // Only this callback enables the owner again, so the check after close() shows that closing
    // ran it.
    form.setOnClosed([&owner] { owner.setEnabled(true); });
    form.ShowTextWindow(QString(), kReport, 4500, 5000, 5300, 5200);
    owner.setEnabled(false);
    form.textBox()->hide();   // as a view without the box leaves it

    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QVERIFY(owner.isEnabled());
    // The window is closed by now, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the box would show with it next time.
    QVERIFY(form.textBox()->isVisibleTo(&form));
}

void SecondaryWindowTest::escapeCloses_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("report") << QString();
    QTest::newRow("help") << QStringLiteral("使用帮助---其他功能");
}

void SecondaryWindowTest::escapeCloses()
{
    QFETCH(QString, title);
    QWidget owner;
    owner.show();
    widgets::SecondaryWindow form(&owner);
    // Counted rather than noted as a yes or no, so that a callback run twice for one Escape fails
    // too.
    int closed = 0;
    form.setOnClosed([&closed] { ++closed; });
    form.ShowTextWindow(title, kReport, 4500, 5000, 5300, 5200);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Where the operator's keys go: the text box, which has the focus.
    form.activateWindow();
    form.textBox()->setFocus();
    QTest::keyClick(form.textBox(), Qt::Key_A);   // other keys do nothing
    QVERIFY(form.isVisible());
    // The key goes to the box, not to the window, so Escape has to get past a text box that has
    // the focus.
    QTest::keyClick(form.textBox(), Qt::Key_Escape);
    QVERIFY(!form.isVisible());
    // Escape has to count as closing, with the callback, and not just hide the window as
    // hideSplash() does.
    QCOMPARE(closed, 1);
}

// The end of the splash must not run the callback, which would take it for the operator closing
// the window.
void SecondaryWindowTest::hidingIsNotClosing()
{
    QWidget owner;
    widgets::SecondaryWindow form(&owner);
    int closed = 0;
    form.setOnClosed([&closed] { ++closed; });
    form.showSplash();
    form.hideSplash();
    QVERIFY(!form.isVisible());
    QCOMPARE(closed, 0);
}

// With a main window at 100, 50 of 648 x 513: 100 + 648 / 3 = 316, and 50 + 513 / 2 = 306 in whole
// numbers.
void SecondaryWindowTest::reportPlace()
{
    // A third of the width and half the height into the main window.
    QCOMPARE(widgets::SecondaryWindow::reportPlace(QRect(100, 50, 648, 513)), QPoint(316, 306));
    widgets::SecondaryWindow form(nullptr);
    // Given before the window shows, and it must survive the sizing in ShowTextWindow. The place
    // is that of the outer corner, frame included, as the check on frameGeometry() shows.
    form.placeAt(QPoint(316, 306));
    form.ShowTextWindow(QString(), kReport, 4500, 5000, 5300, 5200);
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(316, 306));
}

void SecondaryWindowTest::splash()
{
    QWidget owner;
    owner.setGeometry(200, 100, 648, 513);
    owner.show();
    widgets::SecondaryWindow form(&owner);
    form.showSplash();
    QVERIFY(form.splashShown());
    QCOMPARE(form.windowTitle(), QString());
    QVERIFY(!form.textBox()->isVisible());

    auto *welcome = form.findChild<QLabel *>(QStringLiteral("welcomeLabel"));
    auto *loading = form.findChild<QLabel *>(QStringLiteral("loadingLabel"));
    QVERIFY(welcome && loading);
    QCOMPARE(welcome->text(), QStringLiteral("欢迎使用多功能字幕机"));
    QCOMPARE(loading->text(), QStringLiteral("正在加载设置，请稍候。。。"));
    QVERIFY(welcome->isVisible() && loading->isVisible());
    QVERIFY(welcome->font().bold());
    QVERIFY(welcome->font().pointSize() > loading->font().pointSize());
    // bottom() is the last row inside the label, so a smaller value than the other's top means
    // that the two do not overlap.
    QVERIFY(welcome->geometry().bottom() < loading->geometry().top());

    // Centred on its owner.
    const QPoint offset = form.frameGeometry().center() - owner.frameGeometry().center();
    // The two distances are added: 1 and 1 passes, 2 and 1 does not. The slack is for halves lost
    // when a centre falls between pixels.
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));

    verifyChildrenInside(form);
    verifyLabelFits(welcome);
    verifyLabelFits(loading);
    keepPicture(form, QStringLiteral("secondary_window_splash"));
}

void SecondaryWindowTest::splashLinesDrawnAhead()
{
    // Drawn while the main window is built; the splash's first paint copies them.
    widgets::SecondaryWindow form(nullptr);
    form.showSplash();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const char *name : {"welcomeLabel", "loadingLabel"}) {
        // Looked up by type as well as by name: a plain QLabel under this name would give null and
        // fail here.
        auto *line = form.findChild<widgets::PreparedLabel *>(QString::fromLatin1(name));
        QVERIFY2(line && line->paintsPreparedPicture(), name);
    }
}

void SecondaryWindowTest::splashGivesWayToText()
{
    widgets::SecondaryWindow form(nullptr);
    form.showSplash();
    // No hideSplash() in between: showing a text has to end the splash by itself.
    form.ShowTextWindow(QString(), kReport, 4500, 5000, 5300, 5200);
    QVERIFY(!form.splashShown());
    // The splash lines stay children of the window and are only hidden, so they can still be found
    // by name.
    QVERIFY(!form.findChild<QLabel *>(QStringLiteral("welcomeLabel"))->isVisible());
    QVERIFY(!form.findChild<QLabel *>(QStringLiteral("loadingLabel"))->isVisible());
    QVERIFY(form.textBox()->isVisible());
}

void SecondaryWindowTest::textBoxInTheSongFace_data()
{
    QTest::addColumn<bool>("afterView");   // a view showed, the window closed, then shown again
    QTest::newRow("text") << false;
    QTest::newRow("shown again after a view") << true;
}

void SecondaryWindowTest::textBoxInTheSongFace()
{
    // The face is set when the box first shows, not when it is made; it
    // must still be there for the box's first text.
    QFETCH(bool, afterView);
    widgets::SecondaryWindow form(nullptr);
    if (afterView) {
        QWidget view;
        // The other way to the box's first show: the view keeps it hidden, close() makes it
        // showable again, and show() then brings it up without any call to ShowTextWindow.
        form.ShowView(&view, QStringLiteral("恢复出厂设置"), QPoint(120, 120), 4000, 3000);
        QVERIFY(!form.textBox()->isVisible());
        form.close();
        // Detached before the window shows again, so that it comes up without the view; the view
        // itself lives only to the end of this block.
        view.setParent(nullptr);
        form.show();
    } else {
        form.ShowTextWindow(QString(), kReport, 4500, 5000, 5300, 5200);
    }
    QPlainTextEdit *box = form.textBox();
    QVERIFY(box->isVisible());
    QCOMPARE(box->font().families(), platform::SongFaceFamilies());
    QCOMPARE(box->font().pointSize(), 9);
    QVERIFY(!box->font().bold());
    // The text is laid out in the document's font, so setting the face must have reached the
    // document too.
    QCOMPARE(box->document()->defaultFont(), box->font());
    // Only this way has a text been laid out. The first line's height shows that the layout used
    // the face set on the box and not one left from before it.
    if (!afterView) {
        const QTextBlock first = box->document()->firstBlock();
        QCOMPARE(first.layout()->lineAt(0).height(), QFontMetricsF(box->font()).height());
    }
}

QTEST_MAIN(SecondaryWindowTest)
#include "test_secondary_window.moc"
