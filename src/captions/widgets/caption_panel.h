#pragma once
// The caption panel's content (placed inside Frame4): the caption editor,
// the two send buttons, "并保存为开机信息", the auto-close seconds with their
// countdown, the static options strip and the hidden message list.

#include "captions/caption_memory.h"
#include "widgets/panel_host.h"
#include "captions/static_options.h"
#include "captions/timed_close.h"
#include "operation/operation_context.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace captions {

class CaptionPanel : public QWidget {
public:
    CaptionPanel(operation::OperationContext &ctx, widgets::PanelHost host, QWidget *parent = nullptr);

    // The two arrangements, run by the send-mode change. Each sets the mode
    // the editor's changes are remembered for, the sizes, the buttons and
    // the editor's text for the mode; the static one also loads the mode's
    // options record.
    void applyScrollLayout(int mode);
    void applyStaticLayout(int mode);
    int sendMode() const { return mode_; }

    // A send button's click (0 or 1).
    void send(int button);
    // One second of the auto-close countdown (the panel's own timer calls it).
    void countdownTick();
    bool countdownRunning() const { return countdown_.running(); }

    CaptionMemory &memory() { return memory_; }
    // The editor's text with CR LF line ends.
    QString editorText() const;
    void setEditorText(const QString &crlfText);

    // The second caption editor: kept for older settings folders, never shown.
    void setSecondEditorText(const QString &text);
    QString secondEditorText() const;

    StaticOptionValues staticOptions() const;
    void setStaticOptions(const StaticOptionValues &values);
    // The record written at shutdown for a static mode whose memory is flagged.
    QString staticOptionsRecord() const { return BuildStaticOptionsRecord(staticOptions()); }

    // A visible way to panels whose buttons lie beyond the window's edge:
    // an entry in the editor's and the panel's context menu.
    void addContextAction(const QString &caption, std::function<void()> action);

    // The size the panel needs, for the frame that holds it.
    static QSize designSize();

private:
    void buildOptionsStrip();
    void onEditorChanged();
    void onBootToggled(bool ticked);
    void showEditorMenu(const QPoint &at);
    void setCountdownBackground(bool on);

    operation::OperationContext &ctx_;
    widgets::PanelHost host_;
    int mode_ = ScrollLarge;
    CaptionMemory memory_;
    TimedCloseCountdown countdown_;
    QList<QAction *> contextActions_;

    QPlainTextEdit *editor_ = nullptr;       // RichTextBox1_0
    QPushButton *sendButtons_[2] = {};       // Command25_0, Command25_1
    QCheckBox *bootCheck_ = nullptr;         // Check5
    QLineEdit *autoCloseBox_ = nullptr;      // Text18
    QLabel *autoCloseLabel_ = nullptr;
    QTimer *countdownTimer_ = nullptr;       // Timer4
    QFrame *optionsStrip_ = nullptr;         // Frame7
    QComboBox *lineSpacing_ = nullptr;       // Combo5
    QComboBox *horizontalOffset_ = nullptr;  // Combo25
    QLineEdit *verticalPosition_ = nullptr;  // Text21
    QComboBox *brightness_ = nullptr;        // Combo26
    QComboBox *background_ = nullptr;        // Combo21
    QCheckBox *bold_ = nullptr;              // Check2, hidden
    QLineEdit *dotSize_ = nullptr;           // Text19, hidden
    QTreeWidget *messageList_ = nullptr;     // ListView2, hidden
    QPlainTextEdit *secondEditor_ = nullptr; // RichTextBox1_1, hidden
};

inline const QString kRefreshCaption = QStringLiteral("刷新发送");
inline const QString kAppendCaption = QStringLiteral("追加发送");
inline const QString kSaveAsBootCaption = QStringLiteral("保存为开机");
inline const QString kBootOptionCaption = QStringLiteral("并保存为开机信息");
inline const QString kAutoCloseLabel = QStringLiteral("秒后自动关闭");

} // namespace captions
