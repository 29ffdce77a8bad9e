/*
 * Supplies small files and fixed texts for start-up. The file functions go through the settings
 * store; the text functions build strings, and FoldersReport also looks in the help folder to
 * count files.
 */
#include "program/startup.h"

#include "devices/help_topics.h"
#include "platform/text_files.h"

#include <QDir>

namespace program {

void CreateBootSelectFile(const settings::SettingsStore &settings)
{
    // A file whose first line can be read is left as it is.
    if (!settings.readFirstLine(kBootSelectFile))
        settings.writeFile(kBootSelectFile, QStringLiteral("0"));
}

QString SecondEditorText(const settings::SettingsStore &settings)
{
    return settings.readFirstLine(kSecondEditorFile).value_or(QString());
}

QString RenderSourceSample()
{
    return QStringLiteral("·74HC595串并行输出芯片及其应用程序\r\n"
                          "·NE5532制作的耳机放大器\r\n"
                          "·红外线摄像机的原理特性及其选择");
}

QString SettingsNotWritableText(const QString &folder)
{
    return QStringLiteral("无法写入设置文件夹“%1”（只读或磁盘已满）。"
                          "程序可以继续使用，但这次的设置不会被保存。")
        .arg(folder);
}

QString FoldersReport(const QString &programFolder, const QString &settingsFolder, const QString &helpFolder)
{
    qsizetype found = 0;
    for (const QString &name : devices::kHelpFileNames)
        found += platform::fileExistsNoCase(helpFolder, name) ? 1 : 0;
    // A single arg call fills the lowest marker left, so the total (%4) must be passed before the
    // number found (%5).
    return QStringLiteral("程序文件夹：%1\n设置文件夹：%2\n帮助文件夹：%3（%4 个帮助文件中找到 %5 个）\n")
        .arg(QDir::toNativeSeparators(programFolder), QDir::toNativeSeparators(settingsFolder),
             QDir::toNativeSeparators(helpFolder))
        .arg(devices::kHelpFileNames.size())
        .arg(found);
}

} // namespace program
