#include "link/traffic_log_file.h"

#include <QDir>
#include <QFileInfo>

namespace devlink {

namespace {

const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// What is read of one file at most: a file is never much past its bound.
constexpr qint64 kTailReadLimit = 8 * 1024 * 1024;

// The whole lines of data, oldest first; a last piece without its line end
// is left out.
QStringList WholeLines(const QByteArray &data, bool startsMidLine)
{
    QStringList lines;
    qsizetype start = 0;
    // A read that began at an arbitrary offset may start inside a line, so everything up to the
    // first line feed is dropped. Without a line feed no piece is known to be whole.
    if (startsMidLine) {
        const qsizetype first = data.indexOf('\n');
        if (first < 0)
            return lines;
        start = first + 1;
    }
    while (start < data.size()) {
        const qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            break;   // torn: no line end
        qsizetype stop = end;
        if (stop > start && data.at(stop - 1) == '\r')
            --stop;
        // Empty lines are skipped and so don't count towards the number of lines wanted. For
        // "ab\r\n" end is 3 and stop is 2, which gives "ab".
        if (stop > start)
            lines.append(QString::fromUtf8(data.constData() + start, stop - start));
        start = end + 1;
    }
    return lines;
}

// A line cut by a crash is cut off, back to the end of the last whole line,
// so that the file holds whole lines only and the next one starts at a line's
// start. A kill can cut even the one write of a line, where the line crosses
// a page of the file.
void CutTornLine(const QString &path)
{
    QFile file(path);
    const qint64 size = file.size();
    if (size <= 0 || !file.open(QIODevice::ReadWrite))
        return;
    constexpr qint64 kChunk = 64 * 1024;
    qint64 end = size;
    while (end > 0) {
        const qint64 from = qMax<qint64>(0, end - kChunk);
        if (!file.seek(from))
            return;
        const QByteArray piece = file.read(end - from);
        if (piece.size() != end - from)
            return;
        if (end == size && piece.endsWith('\n'))
            return;   // whole
        const qsizetype at = piece.lastIndexOf('\n');
        if (at >= 0) {
            file.resize(from + at + 1);
            return;
        }
        end = from;
    }
    file.resize(0);
}

} // namespace

QString TrafficLogFolder(const QString &settingsFolder)
{
    return QDir(settingsFolder).filePath(QStringLiteral("log"));
}

// Both limits are raised to at least 1: with files at 1 there is only the current file, and
// rotate() deletes it instead of renaming it.
TrafficLogFile::TrafficLogFile(QString folder, qint64 bound, int files)
    : folder_(std::move(folder)), bound_(qMax<qint64>(bound, 1)), files_(qMax(files, 1))
{
}

QString TrafficLogFile::path() const
{
    return QDir(folder_).filePath(kTrafficLogName);
}

QString TrafficLogFile::rotatedPath(int n) const
{
    return path() + QLatin1Char('.') + QString::number(n);
}

bool TrafficLogFile::open()
{
    if (!QDir().mkpath(folder_))
        return false;
    return openCurrent();
}

bool TrafficLogFile::openCurrent()
{
    file_.setFileName(path());
    CutTornLine(path());
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    size_ = file_.size();
    return true;
}

// Moves the files up from the highest number, because QFile::rename doesn't replace an existing
// target. With files_ at 5, .4 is removed, then .3 becomes .4, .2 becomes .3, .1 becomes .2 and
// the current file becomes .1.
void TrafficLogFile::rotate()
{
    // Closed first: Windows doesn't rename or delete a file that is held open this way.
    file_.close();
    QFile::remove(rotatedPath(files_ - 1));
    for (int n = files_ - 2; n >= 1; --n) {
        if (QFileInfo::exists(rotatedPath(n)))
            QFile::rename(rotatedPath(n), rotatedPath(n + 1));
    }
    if (files_ > 1)
        QFile::rename(path(), rotatedPath(1));
    else
        QFile::remove(path());
    // If this fails file_ stays closed, which append() checks after rotating.
    openCurrent();
}

bool TrafficLogFile::append(const QString &line)
{
    if (!file_.isOpen())
        return false;
    QByteArray bytes = line.toUtf8();
    bytes += kLineEnd;
    // With a bound of 100 and size_ at 90, a line of 8 bytes plus its line end makes exactly 100
    // and stays; one of 9 rotates. An empty file takes a line of whatever length, as rotating
    // would gain nothing.
    if (size_ > 0 && size_ + bytes.size() > bound_) {
        rotate();
        if (!file_.isOpen())
            return false;
    }
    // One write of the whole line.
    const qint64 written = file_.write(bytes);
    // A partial write has also lengthened the file, so it counts although append() then returns
    // false.
    if (written > 0)
        size_ += written;
    return written == bytes.size();
}

QStringList ReadTrafficLogTail(const QString &folder, int count)
{
    QStringList lines;
    if (count <= 0)
        return lines;
    const QString current = QDir(folder).filePath(kTrafficLogName);
    for (int n = 0; n < 100 && lines.size() < count; ++n) {
        const QString path = n == 0 ? current : current + QLatin1Char('.') + QString::number(n);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (n == 0)
                continue;   // rotated files may be there without the current one
            // The rotated files are numbered without gaps, so the first one that can't be opened
            // ends the search.
            break;
        }
        const qint64 size = file.size();
        const bool cut = size > kTailReadLimit;
        if (cut)
            file.seek(size - kTailReadLimit);
        const QStringList whole = WholeLines(file.readAll(), cut);
        const qsizetype wanted = count - lines.size();
        // Older lines go in front. With count 10 and 4 lines from the current file, wanted is 6,
        // and an older file of 20 lines gives its last 6.
        lines = whole.mid(qMax<qsizetype>(0, whole.size() - wanted)) + lines;
    }
    return lines;
}

} // namespace devlink
