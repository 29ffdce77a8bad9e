#pragma once
// The picture-text message panel (Frame10): a message rendered in any font
// ("下载字符") or a picture no higher than a cell ("下载图片") stored in one
// of a device's message slots, with a preview of the cells as the device
// will hold them.

#include "operation/operation_context.h"
#include "pictures/picture_text.h"
#include "widgets/panel_host.h"

#include <QGroupBox>
#include <functional>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QTimer;

namespace pictures {

class DotPreview;

inline const QString kPictureTextCaption = QStringLiteral("编辑滚动图文短信");
inline const QString kDefaultMessageText = QStringLiteral("编辑滚动图文短信\r\n");

class PictureTextPanel : public QGroupBox {
public:
    PictureTextPanel(operation::OperationContext &ctx, widgets::PanelHost host, QWidget *parent = nullptr);

    // Opening the panel: the last message text back in the box, the offset
    // and zoom lists refilled and at "原形", slot "1".
    void open();
    // "下载字符" and "下载图片".
    void downloadText();
    void downloadPicture();

    // Combo11: the font names, first chosen.
    void setFontItems(const QStringList &items);
    // The device model decides whether the offset and zoom lists can be used.
    void setAdjustmentsAllowed(bool allowed);

    // The message text with CR LF line ends.
    QString messageText() const;
    void setMessageText(const QString &crlfText);
    // The keyboard to the message text box.
    void focusText();
    // The message text of the last "下载字符" of this run.
    QString lastMessageText() const { return lastMessage_; }

    // Called when a download rewrote a slot record file: the size of that
    // file (true: small) and the summary of its lines.
    void setOnRecorded(std::function<void(bool small, const QString &summary)> recorded)
    {
        onRecorded_ = std::move(recorded);
    }

    // The preview follows the controls a moment after they change; this
    // brings it up to date at once.
    void updatePreviewNow();
    DotPreview &preview() { return *preview_; }

private:
    MessageStyle style() const;
    std::optional<SlotTarget> target();
    void afterDownload(const SlotDownloadResult &result, bool small);
    void schedulePreview();

    operation::OperationContext &ctx_;
    widgets::PanelHost host_;
    QString lastMessage_;
    std::function<void(bool, const QString &)> onRecorded_;

    QPlainTextEdit *message_ = nullptr;   // Text7
    QComboBox *size_ = nullptr;           // Combo10_0
    QComboBox *offset_ = nullptr;         // Combo10_1
    QComboBox *zoom_ = nullptr;           // Combo10_2
    QComboBox *slot_ = nullptr;           // Combo10_3
    QComboBox *font_ = nullptr;           // Combo11
    QCheckBox *bold_ = nullptr;           // Check1
    QCheckBox *showAtOnce_ = nullptr;     // Check3
    DotPreview *preview_ = nullptr;
    QTimer *previewTimer_ = nullptr;
};

} // namespace pictures
