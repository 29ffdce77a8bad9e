#pragma once
// The other-functions menu: the opener at the window's left edge, the panel
// Frame1 with its twenty numbered items in four groups, the last-operation
// label, the help item, the display-set list and the two diagnostic rows.
// The panel takes the address book's place while it is open.

#include "operation/operation_context.h"
#include "widgets/panel_host.h"

#include <QLabel>
#include <QObject>
#include <QRect>
#include <array>
#include <functional>

class QComboBox;
class QFrame;
class QPushButton;

namespace widgets {
class PopupList;
}

namespace devices {

// One item of the menu: a label that reports clicks and the pointer. A
// click is a press and a release on the item, as with a button: what the
// item opens stays open after the release.
class MenuItemLabel : public QLabel {
public:
    MenuItemLabel(const QString &caption, QWidget *parent);
    std::function<void()> onClick;
    std::function<void()> onHover;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    bool pressed_ = false;
};

// The item captions by label index (Label2 0 to 19), and the help item (20).
inline constexpr int kMenuItemCount = 20;
inline constexpr int kHelpItem = 20;
QString MenuItemCaption(int labelIndex);
// " 最后一次操作 → " and the caption without its circled number.
QString LastOperationText(int labelIndex);

class OtherFunctionsMenu : public QObject {
public:
    // What the items need of the window.
    struct Hooks {
        std::function<void(const QPoint &at)> openBaudList;   // window coordinates
        std::function<void()> hidePortList;
        std::function<bool()> secondaryShown;                 // Form2 is up
        std::function<void(const QString &text)> showInEditor;   // RichTextBox1(0)
        std::function<void()> help;
        std::function<void()> writeAddress;        // ⒈
        std::function<void()> readGlyph;           // ⒊
        std::function<void()> readParameters;      // ⒋
        std::function<void()> factoryReset;        // ⒌
        std::function<void()> readCaptionInfo;     // ⒎
        // The panel opened (true) or closed (false): the window shows or hides
        // the address book and the link status.
        std::function<void(bool open)> toggled;
        // The panel and the controls around it have just been built.
        std::function<void()> built;
    };

    // Builds the opener only: the panel and the controls it shows are
    // built when first needed (build() or any use of them), so a window
    // that starts with the menu closed paints sooner.
    OtherFunctionsMenu(operation::OperationContext &ctx, widgets::PanelHost host, QWidget *window);
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    void build();
    bool built() const { return panel_ != nullptr; }

    // The opener's click.
    void toggle();
    bool isOpen() const { return open_; }
    // Places the panel with its top 200 twips below the address book's top.
    void setBookTop(int y) { bookTop_ = y; if (open_) layOut(); }

    void clickItem(int labelIndex);
    void hoverItem(int labelIndex);
    // The pointer left the items: the highlighted one gets its normal colour.
    void clearHighlight();
    int highlighted() const { return highlighted_; }

    // A choice in the display-set list.
    void chooseDisplaySet(int index);
    // The diagnostic rows: the video background or outline choice, and the
    // readout into the caption editor.
    void sendVideoBackground();
    void readDiagnostic();

    QFrame &panel() { build(); return *panel_; }
    QLabel &opener() { return *opener_; }
    QLabel &lastOperation() { build(); return *lastOperation_; }
    MenuItemLabel &item(int labelIndex) { build(); return *items_[size_t(labelIndex)]; }
    widgets::PopupList &displaySets() { build(); return *displaySets_; }
    QComboBox &videoChoices() { build(); return *videoChoices_; }
    QComboBox &diagnosticSelectors() { build(); return *diagnosticSelectors_; }

private:
    void layOut();
    void afterSwitch(int outcome);

    operation::OperationContext &ctx_;
    widgets::PanelHost host_;
    QWidget *window_;
    Hooks hooks_;
    QLabel *opener_ = nullptr;          // Label8
    QFrame *panel_ = nullptr;           // Frame1
    QLabel *lastOperation_ = nullptr;   // Label19
    std::array<MenuItemLabel *, kMenuItemCount + 1> items_{};   // Label2, the help item last
    std::array<QFrame *, 4> groups_{};   // Frame3
    widgets::PopupList *displaySets_ = nullptr;   // Combo20
    QWidget *diagnostics_ = nullptr;
    QComboBox *videoChoices_ = nullptr;           // Combo28
    QComboBox *diagnosticSelectors_ = nullptr;    // Combo6
    QPushButton *videoButton_ = nullptr;          // Command9
    QPushButton *diagnosticButton_ = nullptr;     // Command16
    bool open_ = false;
    bool opened_ = false;
    int highlighted_ = -1;
    int bookTop_ = 0;
};

inline const QString kOpenerDesignCaption = QStringLiteral("打开其它功能");
inline const QString kOpenerCloseCaption = QStringLiteral("收起其他功能");
inline const QString kOpenerOpenCaption = QStringLiteral("打开其他功能");

} // namespace devices
