#pragma once
// The static logo panel (Frame12): the logo text and how it is drawn, the
// display parameters that go with every static picture, "字符下载",
// "修改显示参数" and "图片下载", and a preview of the dots the devices will
// show.

#include "operation/operation_context.h"
#include "pictures/static_characters.h"
#include "settings/parameter_files.h"
#include "widgets/panel_host.h"

#include <QGroupBox>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace pictures {

class DotPreview;

inline const QString kStaticLogoCaption = QStringLiteral("编辑静止图文台标");
// The logo text box before anything is restored.
inline const QString kDefaultLogoText = QStringLiteral("欢迎使用多功能彩色滚动字幕机。\r\n");

class StaticLogoPanel : public QGroupBox {
public:
    // renderSource is the window's hidden Text13, kept in step with the logo
    // text; "字符下载" draws what it holds.
    StaticLogoPanel(operation::OperationContext &ctx, widgets::PanelHost host,
                    QPlainTextEdit *renderSource, QWidget *parent = nullptr);

    // Opening the panel: the logo text becomes the render source and the
    // saved horizontal text.
    void open();
    // "文字横排" and "文字纵排".
    void arrangeHorizontally();
    void arrangeVertically();
    // "字符下载", "修改显示参数", "图片下载".
    void downloadCharacters();
    void changeDisplayParameters();
    void downloadPicture();

    // Combo16: the font names, first chosen.
    void setFontItems(const QStringList &items);
    int fontCount() const;

    // What jz_pic_cs.txt keeps.
    settings::StaticPictureParams params() const;
    void setParams(const settings::StaticPictureParams &params);
    // The logo text (RichTextBox4) with CR LF line ends, as pic_char.txt keeps it.
    QString logoText() const;
    void setLogoText(const QString &crlfText);

    LogoTextState logoState() const { return state_; }
    // The keyboard to the logo text box.
    void focusText();
    LogoTextControls controls() const;
    DisplayParameterTexts displayTexts() const;

    // The preview follows the controls a moment after they change; this
    // brings it up to date at once.
    void updatePreviewNow();
    DotPreview &preview() { return *preview_; }

    // Called when a download ends refused or sent: the window hides its
    // secondary window.
    void setOnHideSecondary(std::function<void()> hide) { hideSecondary_ = std::move(hide); }

private:
    void applyState(const LogoTextState &state);
    void onLogoEdited();
    void schedulePreview();
    void hideSecondary();

    operation::OperationContext &ctx_;
    widgets::PanelHost host_;
    QPlainTextEdit *renderSource_ = nullptr;   // Text13
    LogoTextState state_;
    bool settingText_ = false;
    std::function<void()> hideSecondary_;

    QPlainTextEdit *logoBox_ = nullptr;        // RichTextBox4
    QRadioButton *horizontal_ = nullptr;       // Option5_0
    QRadioButton *vertical_ = nullptr;         // Option5_1
    QLineEdit *dotSize_ = nullptr;             // Text12
    QComboBox *lineSpacing_ = nullptr;         // Combo4
    QComboBox *font_ = nullptr;                // Combo16
    QComboBox *shift_ = nullptr;               // Combo15
    QComboBox *extraHeight_ = nullptr;         // Combo17
    QCheckBox *bold_ = nullptr;                // Check4
    QLineEdit *horizontalOffset_ = nullptr;    // Text22
    QLineEdit *verticalPosition_ = nullptr;    // Text9
    QComboBox *brightness_ = nullptr;          // Combo27
    QComboBox *background_ = nullptr;          // Combo13
    QLineEdit *greyAdjust_ = nullptr;          // Text23
    QLineEdit *displaySeconds_ = nullptr;      // Text15
    DotPreview *preview_ = nullptr;
    QTimer *previewTimer_ = nullptr;
};

} // namespace pictures
