#pragma once
// The display sets of the other functions: what the devices show, kept for
// power-on or not. The two cancel entries leave the list without a command.

#include <QStringList>

namespace devices {

inline QStringList DisplaySetItems()
{
    const QString cancel = QString(21, QLatin1Char(' ')) + QStringLiteral("取消退出");
    return {QStringLiteral("全部关闭（保存）"),   QStringLiteral("仅开滚动显示（保存）"),
            QStringLiteral("仅开静止显示（保存）"), QStringLiteral("全部打开（保存）"),
            cancel,
            QStringLiteral("全部关闭（不保存）"), QStringLiteral("仅开滚动显示（不保存）"),
            QStringLiteral("仅开静止显示（不保存）"), QStringLiteral("全部打开（不保存）"),
            cancel};
}
inline constexpr int kDisplaySetCancel = 4;

} // namespace devices
