#include "platform/translations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

namespace {
bool installOne(QCoreApplication &app, const QString &catalog, const QString &folder)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(catalog, folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}
} // namespace

bool installQtTranslations(QCoreApplication &app)
{
    // Always Chinese, whatever the system's language: every other text of the
    // program is.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const bool base = installOne(app, QStringLiteral("qtbase_zh_CN"), folder);
    // The umbrella catalog adds the other Qt modules where they are installed.
    installOne(app, QStringLiteral("qt_zh_CN"), folder);
    return base;
}

} // namespace platform
