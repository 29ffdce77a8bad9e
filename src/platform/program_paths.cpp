#include "platform/program_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace platform {

namespace {
// Whether a file can be made in the folder. Asked by trying: on Windows the
// folder's attributes say nothing about its access rights, so a copy
// installed under Program Files would otherwise pass for a portable one.
bool takesFiles(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

// Where a Linux package puts the help, from the executable's folder.
const QString kInstalledHelp = QStringLiteral("../share/captionpub/help");
} // namespace

bool isInstalledCopy(const QString &exeFolder)
{
    const QDir dir(exeFolder);
    return QFileInfo(dir.filePath(QStringLiteral("uninstall.exe"))).isFile()
        || QFileInfo(dir.filePath(kInstalledHelp)).isDir();
}

namespace {
struct ChosenFolder {
    QString folder;
    QByteArray inEnvironment;
};
ChosenFolder &chosenFolder()
{
    static ChosenFolder chosen;
    return chosen;
}
} // namespace

void setProgramFolder(const QString &folder)
{
    ChosenFolder &chosen = chosenFolder();
    chosen.folder = folder;
    chosen.inEnvironment = QFile::encodeName(folder);
    qputenv("CAPTIONPUB_HOME", chosen.inEnvironment);
}

QString programFolder()
{
    const ChosenFolder &chosen = chosenFolder();
    if (!chosen.folder.isEmpty() && qgetenv("CAPTIONPUB_HOME") == chosen.inEnvironment)
        return QDir(chosen.folder).absolutePath();
    const QString forced = qEnvironmentVariable("CAPTIONPUB_HOME");
    if (!forced.isEmpty())
        return QDir(forced).absolutePath();
    return programFolderFor(QCoreApplication::applicationDirPath());
}

QString programFolderFor(const QString &exeDir)
{
    if (!exeDir.isEmpty() && !isInstalledCopy(exeDir) && takesFiles(exeDir))
        return exeDir;
    // An installed copy: each user keeps settings of their own.
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

namespace {
// A folder of the program folder, matched without regard to case (copied
// from Windows as "SaveFiles", say); the name as given when there is none.
QString folderNoCase(const QString &parent, const QString &name)
{
    const QDir dir(parent);
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(name);
}
} // namespace

QString settingsFolder()
{
    return folderNoCase(programFolder(), QStringLiteral("savefiles"));
}

QString helpFolder()
{
    return helpFolder(programFolder(), QCoreApplication::applicationDirPath());
}

QString helpFolder(const QString &programFolder, const QString &exeFolder)
{
    const QString own = folderNoCase(programFolder, QStringLiteral("help"));
    if (QFileInfo(own).isDir())
        return own;
    const QString beside = QDir(exeFolder).filePath(QStringLiteral("help"));
    if (QFileInfo(beside).isDir())
        return beside;
    const QString installed = QDir::cleanPath(QDir(exeFolder).filePath(kInstalledHelp));
    if (QFileInfo(installed).isDir())
        return installed;
    return beside;
}

} // namespace platform
