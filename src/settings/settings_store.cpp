#include "settings/settings_store.h"

#include "platform/clock.h"
#include "platform/text_files.h"

#include <QDir>
#include <QTemporaryFile>

namespace settings {

bool SettingsStore::ensureFolder() const
{
    // mkpath also succeeds when the folder already exists, so this can be called before every
    // save.
    return QDir().mkpath(folder_) || reportFailure();
}

bool SettingsStore::reportFailure() const
{
    if (onWriteFailure_)
        onWriteFailure_(QDir::toNativeSeparators(folder_));
    return false;
}

bool SettingsStore::probeWritable() const
{
    if (!QDir().mkpath(folder_))
        return reportFailure();
    // Named as a save's temporary, so a kill here leaves nothing that the
    // next start would not clear away.
    QTemporaryFile probe(QDir(folder_).filePath(QStringLiteral("KjSelect.txt.XXXXXX")));
    // write may only fill Qt's buffer; flush pushes the byte out, so that a full disk shows here.
    // The probe file is removed when probe goes out of scope.
    if (!probe.open() || probe.write("0", 1) != 1 || !probe.flush())
        return reportFailure();
    return true;
}

bool SettingsStore::WriteSetting(const QString &key, const QString &value) const
{
    if (value.isEmpty())
        return true;
    return writeFile(key + QStringLiteral(".TXT"), value);
}

bool SettingsStore::WriteSettingAside(const QString &key, const QString &value, platform::Clock &clock) const
{
    if (value.isEmpty())
        return true;
    const QString folder = folder_;
    const QString name = key + QStringLiteral(".TXT");
    // The save's place is taken here, before any save the loop may ask for
    // while this one is under way.
    platform::SaveTurn turn;
    return clock.runAside([&] { return platform::writeTextFile(folder, name, value, turn); }) || reportFailure();
}

QString SettingsStore::ReadSetting(const QString &key) const
{
    const auto lines = readLines(key + QStringLiteral(".TXT"));
    return lines ? lines->join(QStringLiteral("\r\n")) : QString();
}

std::optional<QString> SettingsStore::readFirstLine(const QString &fileName) const
{
    return platform::readFirstLine(folder_, fileName);
}

std::optional<QStringList> SettingsStore::readLines(const QString &fileName) const
{
    return platform::readTextLines(folder_, fileName);
}

bool SettingsStore::writeFile(const QString &fileName, const QString &text) const
{
    return platform::writeTextFile(folder_, fileName, text) || reportFailure();
}

QString toCrLf(const QString &text)
{
    // Going to LF first keeps an existing CR LF from becoming CR CR LF.
    QString t = fromCrLf(text);
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

QString fromCrLf(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar(0x2029), QLatin1Char('\n'));   // paragraph separators of rich text boxes
    return t;
}

} // namespace settings
