/*
 * Finds Qt's Chinese catalogs and installs them on the application. The folder search takes the
 * first candidate holding the base catalog, and both catalogs are then loaded from that one
 * folder. The application object must exist first, as its directory is one of the candidates.
 */
#include "platform/translations.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

namespace {
const QString kBaseCatalog = QStringLiteral("qtbase_zh_CN");

bool installOne(QCoreApplication &app, const QString &catalog, const QString &folder)
{
    auto *translator = new QTranslator(&app);
    // On success the application owns the translator, which must outlive this call because Qt
    // keeps using it.
    if (!translator->load(catalog, folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
} // namespace

QStringList qtTranslationFolders()
{
    QStringList folders;
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty())
        folders << QDir(exeDir).filePath(QStringLiteral("translations"));
    // Cleaned so that it compares equal to the first entry when both name the same folder, which
    // is then listed once.
    const QString qtOwn = QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!qtOwn.isEmpty() && !folders.contains(qtOwn))
        folders << qtOwn;
    return folders;
}

QString qtTranslationFolder()
{
    for (const QString &folder : qtTranslationFolders()) {
        if (QFileInfo(QDir(folder).filePath(kBaseCatalog + QStringLiteral(".qm"))).isFile())
            return folder;
    }
    return {};
}

bool installQtTranslations(QCoreApplication &app)
{
    // Always Chinese, whatever the system's language: every other text of the
    // program is.
    const QString folder = qtTranslationFolder();
    if (folder.isEmpty())
        return false;
    const bool base = installOne(app, kBaseCatalog, folder);
    // The umbrella catalog adds the other Qt modules where they are installed.
    installOne(app, QStringLiteral("qt_zh_CN"), folder);
    // Only the base catalog decides the result; a missing umbrella catalog is no failure.
    return base;
}

} // namespace platform
