#pragma once
// "通信记录": the traffic log's last lines, growing as frames go out and
// replies come back, filtered by command and by address; the chosen lines
// go to the clipboard, and the log's folder opens in the desktop's file
// manager. A window of its own, so it stays usable while an operation holds
// the main window.

#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace devlink {
class TrafficLog;
}

namespace widgets {

class TrafficLogWindow : public QWidget {
public:
    // Shows the last lines of the log's files, then every line the log
    // writes while the window lives.
    explicit TrafficLogWindow(devlink::TrafficLog &log, QWidget *parent = nullptr);
    ~TrafficLogWindow() override;

    // How the folder is opened (the desktop's opener unless a test puts its own).
    void setOpenUrl(std::function<bool(const QUrl &)> open) { openUrl_ = std::move(open); }

    // The lines the filters let through, oldest first.
    QStringList shownLines() const;
    void copySelection();
    void openFolder();

    static constexpr int kKeptLines = 1000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void take(const QString &line);
    void addPending();
    void addLines(const QStringList &lines);
    void applyFilter();
    bool accepted(int row) const;
    void updateCount();

    devlink::TrafficLog &log_;
    QString folder_;
    int listener_ = 0;
    QStringList pending_;
    QTimer *pendingTimer_ = nullptr;
    std::function<bool(const QUrl &)> openUrl_;

    QComboBox *commandFilter_ = nullptr;
    QLineEdit *addressFilter_ = nullptr;
    QListWidget *lines_ = nullptr;
    QLabel *count_ = nullptr;
    QPushButton *copyButton_ = nullptr;
    QPushButton *folderButton_ = nullptr;
};

inline const QString kTrafficWindowTitle = QStringLiteral("通信记录");
inline const QString kAllCommandsText = QStringLiteral("全部命令");
inline const QString kCopyText = QStringLiteral("复制");
inline const QString kOpenLogFolderText = QStringLiteral("打开日志文件夹");
inline const QString kShownCountText = QStringLiteral("显示 %1 行，共 %2 行");

} // namespace widgets
