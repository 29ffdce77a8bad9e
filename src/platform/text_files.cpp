#include "platform/text_files.h"

#include "platform/gbk_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QWaitCondition>

namespace platform {

QString findFileNoCase(const QString &folder, const QString &name)
{
    QDir dir(folder);
    // A file system that ignores case (Windows; FAT sticks and shares
    // anywhere) opens the file under any spelling, so its existence alone
    // says nothing: the listing gives the name the file has, which messages
    // show and a save keeps.
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (entries.contains(name))
        return dir.filePath(name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(name);
}

bool fileExistsNoCase(const QString &folder, const QString &name)
{
    return QFileInfo(findFileNoCase(folder, name)).isFile();
}

namespace {
QMutex turnLock;
QWaitCondition turnMoved;
quint64 nextTurn = 0;      // the place the next save asked for takes
quint64 currentTurn = 0;   // the place whose save may run now
} // namespace

SaveTurn::SaveTurn()
{
    const QMutexLocker lock(&turnLock);
    number_ = nextTurn++;
}

void SaveTurn::wait()
{
    if (waited_)
        return;
    QMutexLocker lock(&turnLock);
    while (currentTurn != number_)
        turnMoved.wait(&turnLock);
    waited_ = true;
}

void SaveTurn::pass()
{
    if (passed_)
        return;
    wait();
    const QMutexLocker lock(&turnLock);
    ++currentTurn;
    passed_ = true;
    turnMoved.wakeAll();
}

SaveTurn::~SaveTurn()
{
    pass();
}

bool writeFileAtomic(const QString &folder, const QString &name, const QByteArray &bytes)
{
    SaveTurn turn;
    return writeFileAtomic(folder, name, bytes, turn);
}

bool writeFileAtomic(const QString &folder, const QString &name, const QByteArray &bytes, SaveTurn &turn)
{
    turn.wait();
    struct Passed {
        SaveTurn &turn;
        ~Passed() { turn.pass(); }
    } passed{turn};
    if (!QDir().mkpath(folder))
        return false;
    const QString path = findFileNoCase(folder, name);
    {
        // Start-up and every choice store what is mostly stored already; a
        // save would cost a sync to disk for nothing.
        QFile existing(path);
        if (QFileInfo(path).isFile() && existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly)
            && existing.readAll() == bytes)
            return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeTextFile(const QString &folder, const QString &name, const QString &text)
{
    return writeFileAtomic(folder, name, toGbk(text));
}

bool writeTextFile(const QString &folder, const QString &name, const QString &text, SaveTurn &turn)
{
    return writeFileAtomic(folder, name, toGbk(text), turn);
}

std::optional<QByteArray> readFileBytes(const QString &folder, const QString &name)
{
    return readFileBytes(folder, name, kMaxTextFileSize);
}

std::optional<QByteArray> readFileBytes(const QString &folder, const QString &name, qint64 maxSize)
{
    QFile file(findFileNoCase(folder, name));
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Size first: reading a huge file whole froze start-up and took its size
    // in memory several times over.
    const qint64 size = file.size();
    if (size > maxSize) {
        qWarning("%s: %lld bytes, more than any file of ours; ignored as damaged",
                 qPrintable(file.fileName()), static_cast<long long>(size));
        return std::nullopt;
    }
    // Never more than the size seen, even if the file grows meanwhile.
    return file.read(size);
}

std::optional<QStringList> readTextLines(const QString &folder, const QString &name)
{
    const auto bytes = readFileBytes(folder, name);
    if (!bytes)
        return std::nullopt;
    QString text = fromGbk(*bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QString> readFirstLine(const QString &folder, const QString &name)
{
    const auto lines = readTextLines(folder, name);
    if (!lines)
        return std::nullopt;
    return lines->isEmpty() ? QString() : lines->first();
}

int removeStaleSaveFiles(const QString &folder)
{
    // QSaveFile writes "<name>.XXXXXX" beside the file where the file system
    // cannot make an unnamed temporary (FAT sticks, network shares, Windows).
    static const QRegularExpression stale(
        QRegularExpression::anchoredPattern(QStringLiteral(".*\\.txt\\.[A-Za-z0-9]{6}")),
        QRegularExpression::CaseInsensitiveOption);
    QDir dir(folder);
    int removed = 0;
    const QStringList entries =
        dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        if (stale.match(entry).hasMatch() && dir.remove(entry))
            ++removed;
    }
    return removed;
}

} // namespace platform
