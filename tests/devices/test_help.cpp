// Help: which file and title each help button opens, reading a help file
// (GBK, CR LF, a missing file), the window that shows it, and the help files
// shipped beside the program.

#include "captions/send_mode.h"
#include "devices/help_topics.h"
#include "devices/widgets/help_viewer.h"
#include "platform/gbk_codec.h"
#include "support/files.h"
#include "widgets/secondary_window.h"
#include "widgets/twips.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QStandardPaths>
#include <QtTest>

namespace {

// What a help window shows: one entry per line of its text box.
QStringList shownLines(const widgets::SecondaryWindow &window)
{
    // A text document holds at least one block even when it is empty, so the list has at least one
    // entry and first() may be called on it. A line end left after the last line would show up
    // here as one more, empty entry.
    QStringList lines;
    for (QTextBlock b = window.textBox()->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

// Where a look at the window goes; set CAPTIONPUB_PICTURES to keep them.
void keepPicture(QWidget &w, const QString &name)
{
    // An unset variable gives an empty string, so an ordinary run writes no picture. The folder
    // has to exist beforehand, because saving a picture does not create it.
    const QString dir = qEnvironmentVariable("CAPTIONPUB_PICTURES");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Gives an empty string when the variable is unset; shippedBesideTheProgram() turns that into a
// failure with its own message.
QString buildFolder()
{
    return qEnvironmentVariable("CAPTIONPUB_BUILD_DIR");
}

} // namespace

// Slots ending in _data supply the rows for the test of the same name, which runs once per row. A
// test that shows a window builds its own, so nothing carries over from one test to the next and
// their order does not matter.
class HelpTest : public QObject {
    Q_OBJECT
private slots:
    void mainTopic_data();
    void mainTopic();
    void noMainTopic_data();
    void noMainTopic();
    void fixedTopics();

    void readHelpFile_data();
    void readHelpFile();

    void showMainHelp_data();
    void showMainHelp();
    void missingFileShowsNotFound();
    void anotherTopicReplacesTheFirst();
    void minimisedWindowComesBack();
    void unknownPanelShowsNothing();

    void shippedBesideTheProgram_data();
    void shippedBesideTheProgram();
};

// Panel 0 needs a row for each of its four modes, since the mode picks both file and title there:
// modes 0 and 1 share one file, modes 2 and 3 the other, and the title tells large from small.
void HelpTest::mainTopic_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    const QStringList modes = captions::SendModeItems();
    QTest::newRow("caption panel, scroll large") << 0 << 0 << "gd_nzzk_readme.txt"
                                                 << "使用帮助---滚动—大号字";
    QTest::newRow("caption panel, scroll small") << 0 << 1 << "gd_nzzk_readme.txt"
                                                 << "使用帮助---滚动—小号字";
    QTest::newRow("caption panel, static large") << 0 << 2 << "jz_nzzk_readme.txt"
                                                 << "使用帮助---静止—大号字";
    QTest::newRow("caption panel, static small") << 0 << 3 << "jz_nzzk_readme.txt"
                                                 << "使用帮助---静止—小号字";
    // With another panel in front the send mode plays no part.
    for (int mode : {0, 3}) {
        // The mode goes into the row name so that the two passes give different names, such as
        // "static logo, mode 0" and "static logo, mode 3". Both rows expect the same file and
        // title.
        const QByteArray m = QByteArray::number(mode);
        QTest::newRow("scroll parameters, mode " + m) << 1 << mode << "edit_gdcs_readme.txt"
                                                      << "使用帮助---设置滚动参数";
        QTest::newRow("static logo, mode " + m) << 2 << mode << "edit_jztw_readme.txt"
                                                << "使用帮助---编辑静止图文及台标";
        QTest::newRow("boot scroll, mode " + m) << 3 << mode << "edit_zhkj_readme.txt"
                                                << "使用帮助---编辑组合滚动快捷";
        QTest::newRow("picture-text, mode " + m) << 4 << mode << "edit_dx_readme.txt"
                                                 << "使用帮助---编辑滚动图文短信";
    }
}

// The mode goes in twice, as a number and as its text from SendModeItems(). That list must
// therefore have an entry for each mode used in the rows, 0 to 3.
void HelpTest::mainTopic()
{
    QFETCH(int, panel);
    QFETCH(int, mode);
    QFETCH(QString, file);
    QFETCH(QString, title);
    const auto topic = devices::MainHelpTopic(panel, mode, captions::SendModeItems().at(mode));
    // QVERIFY leaves the function when it fails, so the topic is not dereferenced when there is
    // none.
    QVERIFY(topic);
    QCOMPARE(topic->fileName, file);
    QCOMPARE(topic->title, title);
}

// A row has one bad value beside a good one: panels 5 and -1 go with mode 0, and modes -1 and 4 go
// with panel 0. A failing row thus tells which of the two limits was missed.
void HelpTest::noMainTopic_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("mode");
    QTest::newRow("panel 5") << 5 << 0;
    QTest::newRow("panel -1") << -1 << 0;
    QTest::newRow("caption panel, no mode") << 0 << -1;
    QTest::newRow("caption panel, mode 4") << 0 << 4;
}

void HelpTest::noMainTopic()
{
    QFETCH(int, panel);
    QFETCH(int, mode);
    // The mode text is fixed here because a row's mode can be -1, which cannot index
    // SendModeItems().
    QVERIFY(!devices::MainHelpTopic(panel, mode, QStringLiteral("滚动—大号字")));
}

void HelpTest::fixedTopics()
{
    // Whole topics are compared, file name and title together. The parentheses around the braces
    // keep the comma inside them from splitting the macro's arguments.
    QCOMPARE(devices::AddressBookHelpTopic(),
             (devices::HelpTopic{QStringLiteral("edit_addr_readme.txt"), QStringLiteral("使用帮助---编辑设备地址")}));
    QCOMPARE(devices::OtherFunctionsHelpTopic(),
             (devices::HelpTopic{QStringLiteral("other_readme.txt"), QStringLiteral("使用帮助---其他功能")}));
}

// The rows set out the rule for the text: lines come back joined by CR LF whatever ended them in
// the file, and the end of the last line is dropped. So "one\ntwo\n" and "one\r\ntwo" both read as
// "one\r\ntwo", while an empty line in the middle is kept.
void HelpTest::readHelpFile_data()
{
    QTest::addColumn<QString>("storedAs");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // 中文 and 帮助 in GBK, written out by hand.
    const QByteArray gbk("\xD6\xD0\xCE\xC4\r\n\xB0\xEF\xD6\xFA\r\n");
    QTest::newRow("three lines, no empty line after the last")
        << "other_readme.txt" << QByteArray("one\r\ntwo\r\nthree\r\n") << "one\r\ntwo\r\nthree";
    QTest::newRow("last line without its line end")
        << "other_readme.txt" << QByteArray("one\r\ntwo") << "one\r\ntwo";
    QTest::newRow("blank lines inside stay")
        << "other_readme.txt" << QByteArray("one\r\n\r\nthree\r\n") << "one\r\n\r\nthree";
    QTest::newRow("lines ended by LF alone") << "other_readme.txt" << QByteArray("one\ntwo\n")
                                             << "one\r\ntwo";
    // An empty file is still a file that was found, so it gives an empty text and not the message
    // of the "missing" row.
    QTest::newRow("empty file") << "other_readme.txt" << QByteArray() << "";
    QTest::newRow("GBK with Chinese") << "other_readme.txt" << gbk << "中文\r\n帮助";
    // The file is stored in capitals but asked for in small letters, so on a file system that
    // tells case apart the reader itself has to match the name without regard to case.
    QTest::newRow("name in other case") << "OTHER_README.TXT" << QByteArray("one\r\n") << "one";
    // An empty storedAs tells readHelpFile() to write no file.
    QTest::newRow("missing") << "" << QByteArray() << "帮助文件未找到";
    QTest::newRow("another topic's file only") << "edit_addr_readme.txt" << QByteArray("one\r\n")
                                               << "帮助文件未找到";
}

void HelpTest::readHelpFile()
{
    QFETCH(QString, storedAs);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString help = dir.filePath(QStringLiteral("help"));
    // The folder is made for the "missing" row too, so that row is about an absent file in a
    // folder that exists. An absent folder is tried in missingFileShowsNotFound().
    QDir().mkpath(help);
    if (!storedAs.isEmpty())
        testing::writeBytes(help, storedAs, bytes);
    QCOMPARE(devices::ReadHelpFile(help, QStringLiteral("other_readme.txt")), text);
}

// One row has a panel whose topic does not depend on the mode, the other has the caption panel,
// where mode 3 decides. The full table is checked in mainTopic(); here it is enough that the
// choice reaches the window.
void HelpTest::showMainHelp_data()
{
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("scroll parameters in front") << 1 << 0 << "edit_gdcs_readme.txt"
                                                << "使用帮助---设置滚动参数";
    QTest::newRow("caption panel, mode 3") << 0 << 3 << "jz_nzzk_readme.txt"
                                           << "使用帮助---静止—小号字";
}

void HelpTest::showMainHelp()
{
    QFETCH(int, panel);
    QFETCH(int, mode);
    QFETCH(QString, file);
    QFETCH(QString, title);
    QTemporaryDir dir;
    // Just the expected file is written, so opening a wrong one would show the not-found message
    // in place of the three lines. The text ends in CR LF on purpose, to show that the end of the
    // last line adds nothing to the window.
    testing::writeBytes(dir.path(), file, platform::toGbk(QStringLiteral("第一行\r\n第二行\r\n第三行\r\n")));

    widgets::SecondaryWindow window(nullptr);
    QVERIFY(devices::ShowMainHelp(window, dir.path(), panel, mode, captions::SendModeItems().at(mode)));
    QCOMPARE(window.windowTitle(), title);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
    // Three lines, no empty one after the last.
    QCOMPARE(shownLines(window), (QStringList{"第一行", "第二行", "第三行"}));
    QCOMPARE(window.textBox()->size(), QSize(widgets::twips(8300), widgets::twips(8600)));
    // The window comes to 8480 by 8790 twips, which leaves 180 twips beside the text box and 190
    // above and below it taken together.
    QCOMPARE(window.size(), QSize(widgets::twips(8600 - 120), widgets::twips(9300 - 510)));
}

// Both halves use one window. The text is the same after the second call, so the changed title is
// what shows that the second call took effect.
void HelpTest::missingFileShowsNotFound()
{
    // The help folder holds every topic but the other-functions one.
    QTemporaryDir dir;
    // A neighbouring topic's file is present, so the test would notice if another help file were
    // shown in place of the absent one.
    testing::writeBytes(dir.path(), QStringLiteral("edit_addr_readme.txt"), "address book\r\n");
    widgets::SecondaryWindow window(nullptr);
    devices::ShowOtherFunctionsHelp(window, dir.path());
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("使用帮助---其他功能"));
    QCOMPARE(shownLines(window), QStringList{QStringLiteral("帮助文件未找到")});

    // No help folder at all.
    devices::ShowAddressBookHelp(window, dir.filePath(QStringLiteral("nowhere")));
    QCOMPARE(window.windowTitle(), QStringLiteral("使用帮助---编辑设备地址"));
    QCOMPARE(shownLines(window), QStringList{QStringLiteral("帮助文件未找到")});
}

void HelpTest::anotherTopicReplacesTheFirst()
{
    // The first topic has two lines and the second has one, so a line left over from the earlier
    // text would make the last comparison fail.
    QTemporaryDir dir;
    testing::writeBytes(dir.path(), QStringLiteral("edit_addr_readme.txt"),
                        platform::toGbk(QStringLiteral("地址一\r\n地址二\r\n")));
    testing::writeBytes(dir.path(), QStringLiteral("gd_nzzk_readme.txt"),
                        platform::toGbk(QStringLiteral("滚动字幕\r\n")));
    widgets::SecondaryWindow window(nullptr);
    // A report in the window first, with its own size.
    window.ShowTextWindow(QStringLiteral("报告"), QStringLiteral("a\r\nb"), 4500, 5000, 5300, 5200);

    devices::ShowAddressBookHelp(window, dir.path());
    QCOMPARE(window.windowTitle(), QStringLiteral("使用帮助---编辑设备地址"));
    QCOMPARE(shownLines(window), (QStringList{"地址一", "地址二"}));
    // The report before it was opened with other measures, so this size holds only if showing help
    // sets its own.
    QCOMPARE(window.textBox()->size(), QSize(widgets::twips(8300), widgets::twips(8600)));

    // Panel 0 with mode 1 leads to gd_nzzk_readme.txt, the second file written above. The call
    // returns whether a topic was found, hence the QVERIFY.
    QVERIFY(devices::ShowMainHelp(window, dir.path(), 0, 1, QStringLiteral("滚动—小号字")));
    QCOMPARE(window.windowTitle(), QStringLiteral("使用帮助---滚动—小号字"));
    QCOMPARE(shownLines(window), QStringList{QStringLiteral("滚动字幕")});
}

void HelpTest::minimisedWindowComesBack()
{
    // The folder stays empty; the not-found message is shown then, which is enough for a test
    // about the window's state.
    QTemporaryDir dir;
    widgets::SecondaryWindow window(nullptr);
    window.ShowTextWindow(QStringLiteral("报告"), QStringLiteral("a"), 4500, 5000, 5300, 5200);
    window.showMinimized();
    // Makes sure the window really was minimised, since otherwise the checks after the help call
    // would pass without showing anything.
    QVERIFY(window.isMinimized());
    devices::ShowOtherFunctionsHelp(window, dir.path());
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());
}

// With no topic for the panel the call returns false and must leave the window as it was: still
// hidden and without a title.
void HelpTest::unknownPanelShowsNothing()
{
    QTemporaryDir dir;
    widgets::SecondaryWindow window(nullptr);
    QVERIFY(!devices::ShowMainHelp(window, dir.path(), 7, 0, QStringLiteral("滚动—大号字")));
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowTitle(), QString());
}

// The first lines are the files' own headings and need not match the window titles in
// mainTopic_data(). The heading of edit_zhkj_readme.txt and the title of its window differ, and so
// do 其它 and 其他 for the other functions.
void HelpTest::shippedBesideTheProgram_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("scroll parameters") << "edit_gdcs_readme.txt" << "【设置滚动参数】";
    QTest::newRow("static logo") << "edit_jztw_readme.txt" << "【编辑静止图文及台标】";
    QTest::newRow("boot scroll") << "edit_zhkj_readme.txt" << "【编辑开机滚动信息】";
    QTest::newRow("picture-text") << "edit_dx_readme.txt" << "【编辑滚动图文短信】";
    QTest::newRow("scrolling captions") << "gd_nzzk_readme.txt" << "【发送滚动字幕】";
    QTest::newRow("static captions") << "jz_nzzk_readme.txt" << "【发送静止字幕】";
    QTest::newRow("address book") << "edit_addr_readme.txt" << "【编辑设备地址】";
    QTest::newRow("other functions") << "other_readme.txt" << "【其它功能】";
}

// Needs a finished build: CAPTIONPUB_BUILD_DIR has to name the folder that holds the program and
// its help folder.
void HelpTest::shippedBesideTheProgram()
{
    QFETCH(QString, file);
    QFETCH(QString, firstLine);
    QVERIFY(devices::kHelpFileNames.contains(file));
    const QString build = buildFolder();
    // A missing setting fails the test and does not skip it, so files left out of the build cannot
    // go unnoticed.
    QVERIFY2(!build.isEmpty(), "CAPTIONPUB_BUILD_DIR is not set");
    // The program itself is there (captionpub.exe on Windows).
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("captionpub"), {build}).isEmpty());
    const QString help = QDir(build).filePath(QStringLiteral("help"));

    // Written as the devices' PCs read text: GBK, every line ended by CR LF.
    const QByteArray bytes = testing::fileBytes(help, file);
    // fileBytes() gives this marker for a file that is not there, so an absent file is reported
    // here and not as a wrong line end further down.
    QVERIFY(bytes != "<missing>");
    QVERIFY(bytes.endsWith("\r\n"));
    // Equal counts mean that no LF stands without its CR, and the next line shows the same for CR.
    // A text like "a\r\nb\n" would fail, with two LF but one CR LF.
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    // Starts as false, so the check below passes only if the conversion reports success. The
    // converted text itself is not needed.
    bool ok = false;
    platform::fromGbk(bytes, &ok);
    QVERIFY(ok);

    const QString text = devices::ReadHelpFile(help, file);
    // section() with 0, 0 takes what stands before the first CR LF, or the whole text if there is
    // none.
    QCOMPARE(text.section(QStringLiteral("\r\n"), 0, 0), firstLine);
    QVERIFY(!text.endsWith(QStringLiteral("\r\n")));

    // Shown in the help window, every line reads whole, none wrapped.
    widgets::SecondaryWindow window(nullptr);
    // The topic is put together by hand with just the start of a title, because the title plays no
    // part in the checks that follow.
    devices::ShowHelp(window, help, devices::HelpTopic{file, QStringLiteral("使用帮助---")});
    // A block has no layout lines until it has been laid out, so the waiting show and resize
    // events are handled before lineCount() is read below.
    QCoreApplication::processEvents();
    QCOMPARE(shownLines(window).first(), firstLine);
    // More than ten lines rules out the one-line not-found message and a file that holds little
    // but its heading.
    QVERIFY(shownLines(window).size() > 10);
    for (QTextBlock b = window.textBox()->document()->begin(); b.isValid(); b = b.next())
        QVERIFY2(b.layout()->lineCount() == 1, qPrintable(b.text()));
    // For other_readme.txt the picture is named help_other_readme.png. It is taken after the
    // checks, so a failing row leaves none.
    keepPicture(window, QStringLiteral("help_") + QFileInfo(file).baseName());
}

// Widgets need a QApplication, which this macro sets up before running the tests. The moc output
// is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(HelpTest)
#include "test_help.moc"
