#include "platform/program_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString programFolder()
{
    const QString forced = qEnvironmentVariable("CAPTIONPUB_HOME");
    if (!forced.isEmpty())
        return QDir(forced).absolutePath();
    const QString exeDir = QCoreApplication::applicationDirPath();
    QFileInfo info(exeDir);
    if (!exeDir.isEmpty() && info.isDir() && info.isWritable())
        return exeDir;
    QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

QString settingsFolder()
{
    return QDir(programFolder()).filePath(QStringLiteral("savefiles"));
}

QString helpFolder()
{
    const QString own = QDir(programFolder()).filePath(QStringLiteral("help"));
    if (QFileInfo(own).isDir())
        return own;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

} // namespace platform
