#include "program/startup.h"

namespace program {

void CreateBootSelectFile(const settings::SettingsStore &settings)
{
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

} // namespace program
