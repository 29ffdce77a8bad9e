#pragma once
// Help topics: which help file the three help buttons open, under which
// window title, and reading a help file's text.

#include <QString>
#include <QStringList>
#include <optional>

namespace devices {

// One help topic: the file in the help folder and the secondary window's title.
struct HelpTopic {
    QString fileName;
    QString title;
    friend bool operator==(const HelpTopic &, const HelpTopic &) = default;
};

inline const QString kHelpTitlePrefix = QStringLiteral("使用帮助---");
inline const QString kHelpFileNotFound = QStringLiteral("帮助文件未找到");

// Every help file the program ships, in the order of the topics.
inline const QStringList kHelpFileNames = {
    QStringLiteral("edit_gdcs_readme.txt"), QStringLiteral("edit_jztw_readme.txt"),
    QStringLiteral("edit_zhkj_readme.txt"), QStringLiteral("edit_dx_readme.txt"),
    QStringLiteral("gd_nzzk_readme.txt"),   QStringLiteral("jz_nzzk_readme.txt"),
    QStringLiteral("edit_addr_readme.txt"), QStringLiteral("other_readme.txt")};

// The main window's "帮助": the topic of the panel in front (0 the caption
// panel, 1 scroll parameters, 2 static logo, 3 boot scroll editor, 4
// picture-text messages); with the caption panel, the topic of the send mode
// (0 to 3), whose list text sendModeText ends the title. Nothing for a panel
// number or send mode that has no topic.
std::optional<HelpTopic> MainHelpTopic(int panelNumber, int sendMode, const QString &sendModeText);

// The address book's "帮助".
HelpTopic AddressBookHelpTopic();

// "使用帮助" of the other-functions menu.
HelpTopic OtherFunctionsHelpTopic();

// The text of the help file `fileName` in `helpFolder` (the name matched
// without regard to case), decoded from GBK, its lines joined by CR LF with
// none after the last; kHelpFileNotFound when there is no such file.
QString ReadHelpFile(const QString &helpFolder, const QString &fileName);

} // namespace devices
