#pragma once
// The settings folder: small GBK text files, one value each, written whole.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace platform {
class Clock;
}

namespace settings {

class SettingsStore {
public:
    explicit SettingsStore(QString folder) : folder_(std::move(folder)) {}

    const QString &folder() const { return folder_; }
    // Creates the folder when missing.
    bool ensureFolder() const;

    // Keyed settings: the file <key>.TXT. An empty value writes nothing and
    // leaves an older file in place. The value is written unchanged.
    bool WriteSetting(const QString &key, const QString &value) const;
    // The same write through the clock's runAside: on a helper thread while
    // the real clock's pauses keep this thread's event loop going, for the
    // save's sync to the disk can take tens of milliseconds, which an
    // operation's window would spend frozen. A failure is reported on this
    // thread, as from WriteSetting.
    bool WriteSettingAside(const QString &key, const QString &value, platform::Clock &clock) const;
    // All lines of the key's file joined with CR LF; empty when missing.
    QString ReadSetting(const QString &key) const;

    // Files of the folder by name (matched without regard to case).
    std::optional<QString> readFirstLine(const QString &fileName) const;
    std::optional<QStringList> readLines(const QString &fileName) const;
    // Writes text whole and atomically, no line end added.
    bool writeFile(const QString &fileName, const QString &text) const;

    // Whether a file can be made in the folder now (creates the folder when
    // missing). A failure is reported like a failed write.
    bool probeWritable() const;
    // Called with the folder whenever a write fails (a read-only medium, a
    // full disk); the old file, if any, is left whole.
    void setOnWriteFailure(std::function<void(const QString &folder)> callback) const
    {
        onWriteFailure_ = std::move(callback);
    }

private:
    bool reportFailure() const;

    QString folder_;
    mutable std::function<void(const QString &)> onWriteFailure_;
};

// Text boxes of the toolkit end lines with LF; files and device texts use CR LF.
QString toCrLf(const QString &text);
QString fromCrLf(const QString &text);

} // namespace settings
