#pragma once
// Settings and data files: GBK text with CR LF line ends, written whole and
// atomically, names matched without regard to case (the files often come
// from Windows machines).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The largest file the readers accept. Our own files are a few tens of KB at
// most; anything far larger is damaged and must not stall start-up.
inline constexpr qint64 kMaxTextFileSize = 1024 * 1024;

// The path of the file named `name` in `folder`, matched without regard to
// case. When no such file exists, the path with `name` as given.
QString findFileNoCase(const QString &folder, const QString &name);
bool fileExistsNoCase(const QString &folder, const QString &name);

// A save's place in the order of saves, taken when the save is asked for.
// Saves reach the disk in the order they were asked for, whichever thread
// writes them: a save handed to a helper thread is not overtaken by one asked
// for later on this thread, which would then be undone by the older value.
// A place not used is given up in its turn.
class SaveTurn {
public:
    SaveTurn();
    ~SaveTurn();
    SaveTurn(const SaveTurn &) = delete;
    SaveTurn &operator=(const SaveTurn &) = delete;
    // Waits until every save asked for before this one is done.
    void wait();
    // Done: the next save may run (waits for this one's turn first).
    void pass();

private:
    quint64 number_;
    bool waited_ = false;
    bool passed_ = false;
};

// Writes bytes whole: a crash leaves the old file or the new one, never half.
// An existing file keeps its name's case. Creates the folder when missing.
// A file that holds these bytes already is left alone: nothing to sync.
// Without a turn, the save takes its place now.
bool writeFileAtomic(const QString &folder, const QString &name, const QByteArray &bytes);
bool writeFileAtomic(const QString &folder, const QString &name, const QByteArray &bytes, SaveTurn &turn);

// Writes text as GBK, unchanged (no line end is added).
bool writeTextFile(const QString &folder, const QString &name, const QString &text);
bool writeTextFile(const QString &folder, const QString &name, const QString &text, SaveTurn &turn);

// The file's bytes, or nothing when it does not exist, cannot be read or is
// larger than kMaxTextFileSize (then it is not read at all).
std::optional<QByteArray> readFileBytes(const QString &folder, const QString &name);
// The same for a file of ours that may be larger.
std::optional<QByteArray> readFileBytes(const QString &folder, const QString &name, qint64 maxSize);

// The file's lines, decoded from GBK, split at CR LF, lone CR or lone LF.
// A final line end does not make an extra empty line. Nothing when missing.
std::optional<QStringList> readTextLines(const QString &folder, const QString &name);

// The first line, or nothing when the file is missing. An empty file gives "".
std::optional<QString> readFirstLine(const QString &folder, const QString &name);

// Removes what an atomic save killed before its rename leaves behind: files
// named "<name>.txt.XXXXXX" (six letters or digits, any case of "txt").
// Returns how many were removed.
int removeStaleSaveFiles(const QString &folder);

} // namespace platform
