#pragma once
// The traffic log's files: <settings folder>/log/traffic.log, UTF-8 text with
// CR LF line ends, and the files rotated out before it (traffic.log.1 the
// newest of them). Each line goes out with its line end in one unbuffered
// write: a crash of the program loses at most the line being written, and
// the lines already written are whole. A kill can still cut that write where
// the line crosses a page of the file; the cut piece is cut off when the file
// is opened again. No flush to the disk per line: the
// system's cache is enough for a program crash, and a send never waits for
// a disk.

#include <QFile>
#include <QString>
#include <QStringList>

namespace devlink {

inline constexpr qint64 kTrafficFileBound = 1024 * 1024;   // bytes a file
inline constexpr int kTrafficFileCount = 5;                 // traffic.log and 4 rotated
inline const QString kTrafficLogName = QStringLiteral("traffic.log");

// <settings folder>/log
QString TrafficLogFolder(const QString &settingsFolder);

class TrafficLogFile {
public:
    TrafficLogFile(QString folder, qint64 bound = kTrafficFileBound, int files = kTrafficFileCount);

    // Creates the folder and opens the file for appending. False when it
    // cannot be written: the log then stays off, the link works on.
    bool open();
    bool isOpen() const { return file_.isOpen(); }
    // One line without its line end. A line that would take the file past
    // its bound goes into a new file, the older ones moving down by one and
    // the oldest going.
    bool append(const QString &line);
    QString folder() const { return folder_; }
    QString path() const;

private:
    bool openCurrent();
    void rotate();
    QString rotatedPath(int n) const;

    QString folder_;
    qint64 bound_;
    int files_;
    QFile file_;
    qint64 size_ = 0;
};

// The last count whole lines in the folder's log, oldest first, taken from
// traffic.log and, when it holds fewer, the files rotated before it. A last
// line without its line end (cut by a crash) is left out.
QStringList ReadTrafficLogTail(const QString &folder, int count);

} // namespace devlink
