// Qt's own texts in Chinese: the standard buttons of a message box.

#include "platform/translations.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TranslationsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void foldersTried();
    void standardButtons_data();
    void standardButtons();
};

namespace {
QString buttonText(QMessageBox::StandardButton which)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("继续吗？"),
                    QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QAbstractButton *button = box.button(which);
    return button ? button->text() : QStringLiteral("<no button>");
}
} // namespace

void TranslationsTest::initTestCase()
{
    // Without it Qt speaks English: the Chinese below comes from us.
    QCOMPARE(buttonText(QMessageBox::Ok), QStringLiteral("OK"));
#ifdef Q_OS_WIN
    // Qt for Windows has no catalogs of its own: the program carries them
    // in the translations folder beside it.
    const QString expected = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
#else
    const QString expected = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
    QCOMPARE(platform::qtTranslationFolder(), expected);
    QVERIFY(QFileInfo::exists(expected + QStringLiteral("/qtbase_zh_CN.qm")));
    QVERIFY(platform::installQtTranslations(*qApp));
}

void TranslationsTest::foldersTried()
{
    // Beside the program first, so a shipped copy never picks up another Qt's.
    const QStringList folders = platform::qtTranslationFolders();
    QCOMPARE(folders.value(0), QCoreApplication::applicationDirPath() + QStringLiteral("/translations"));
    QCOMPARE(folders.value(1), QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCOMPARE(folders.size(), 2);
}

void TranslationsTest::standardButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("ok") << int(QMessageBox::Ok) << QStringLiteral("确定");
    // Shown as 是(Y) and 否(N), with Alt+Y and Alt+N, as Chinese Windows shows them.
    QTest::newRow("yes") << int(QMessageBox::Yes) << QStringLiteral("是(&Y)");
    QTest::newRow("no") << int(QMessageBox::No) << QStringLiteral("否(&N)");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QStringLiteral("取消");
}

void TranslationsTest::standardButtons()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    QCOMPARE(buttonText(QMessageBox::StandardButton(button)), text);
}

QTEST_MAIN(TranslationsTest)
#include "test_translations.moc"
