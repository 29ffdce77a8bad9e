/*
 * Maps the main window's state, or one of two fixed buttons, to a help file name and window title,
 * and loads a help file's text. Choosing a topic reads nothing from disk; the topic's fileName is
 * what ReadHelpFile takes.
 */
#include "devices/help_topics.h"

#include "platform/text_files.h"

#include <QStringList>

namespace devices {

namespace {

HelpTopic topic(const char *fileName, const QString &titleEnd)
{
    return {QString::fromLatin1(fileName), kHelpTitlePrefix + titleEnd};
}

} // namespace

std::optional<HelpTopic> MainHelpTopic(int panelNumber, int sendMode, const QString &sendModeText)
{
    // The send mode and its text count for panel 0 alone: mode 3 gives jz_nzzk_readme.txt titled
    // with the prefix plus sendModeText, and mode 4 gives nothing.
    switch (panelNumber) {
    case 0:
        if (sendMode == 0 || sendMode == 1)
            return topic("gd_nzzk_readme.txt", sendModeText);
        if (sendMode == 2 || sendMode == 3)
            return topic("jz_nzzk_readme.txt", sendModeText);
        return std::nullopt;
    case 1:
        return topic("edit_gdcs_readme.txt", QStringLiteral("设置滚动参数"));
    case 2:
        return topic("edit_jztw_readme.txt", QStringLiteral("编辑静止图文及台标"));
    case 3:
        return topic("edit_zhkj_readme.txt", QStringLiteral("编辑组合滚动快捷"));
    case 4:
        return topic("edit_dx_readme.txt", QStringLiteral("编辑滚动图文短信"));
    default:
        return std::nullopt;
    }
}

HelpTopic AddressBookHelpTopic()
{
    return topic("edit_addr_readme.txt", QStringLiteral("编辑设备地址"));
}

HelpTopic OtherFunctionsHelpTopic()
{
    return topic("other_readme.txt", QStringLiteral("其他功能"));
}

QString ReadHelpFile(const QString &helpFolder, const QString &fileName)
{
    const auto lines = platform::readTextLines(helpFolder, fileName);
    if (!lines)
        return kHelpFileNotFound;
    // The separator goes only between lines, so an empty list gives an empty string, not
    // kHelpFileNotFound.
    return lines->join(QStringLiteral("\r\n"));
}

} // namespace devices
