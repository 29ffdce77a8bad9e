#pragma once
// The main window (Form1): fixed size, the top button row, the link status,
// the destination strip, the caption panel and the prompt overlay.

#include "link/destination.h"
#include "shell/input_blocker.h"
#include "shell/operation_context.h"

#include <QWidget>
#include <memory>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace captions {
class BootScrollPanel;
class CaptionPanel;
class ScrollParametersPanel;
} // namespace captions

namespace shell {

class SettingsStore;
class StatusOverlay;

// Which panel is in front, for the help button.
enum PanelNumber { CaptionPanelInFront = 0, ScrollParametersInFront = 1, StaticLogoInFront = 2,
                   BootScrollInFront = 3, PictureTextInFront = 4 };

inline const QString kDefaultTitle = QStringLiteral("Larkspur - 2 视频字幕机信息发布程序RV-V0.32");
inline const QString kTitleFile = QStringLiteral("SoFtwareName.TXT");
inline const QString kDestinationKey = QStringLiteral("Gb_Dl_Dz");
inline const QString kDefaultScrollText = QStringLiteral("欢迎使用多功能彩色滚动字幕机。");

class MainWindow : public QWidget {
public:
    MainWindow(devlink::DeviceLink &link, platform::Clock &clock, platform::Dialogs &dialogs,
               const SettingsStore &settings, QString programFolder, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Restores the link and the title, shows the window, tests the port.
    void startUp();

    OperationContext &context() { return *context_; }
    StatusOverlay &overlay() { return *overlay_; }
    InputBlocker &inputBlocker() { return *blocker_; }
    bool startingUp() const { return startingUp_; }

    // The destination the operator chose, for a send. Shows the message and
    // gives nothing when the choice cannot be sent to.
    std::optional<devlink::Destination> resolveDestination();
    devlink::DestinationOption destinationOption() const;
    // The address book's entries; empty until the book exists.
    void setQueueEntries(QList<devlink::QueueEntry> entries) { queueEntries_ = std::move(entries); }

    // The operator's actions, also used by tests.
    void openPortList();
    void choosePort(int index);
    void openBaudList(const QPoint &at);
    void chooseBaud(int index);
    void chooseDestination(int option);
    void restoreDestination();

    // The client size the window keeps: 9600 x 7700 twips outside.
    static QSize fixedClientSize();

    // Send modes and panels.
    int sendMode() const;
    void chooseSendMode(int mode);     // a choice in the mode list
    void sendModeChanged();            // brings the caption panel back for the mode
    void layoutPass();
    void openModeList();
    void openScrollParameters();       // "滚动参数设置"
    void openBootScrollEditor();       // "编辑开机滚动信息"
    int currentPanel() const { return currentPanel_; }
    int modelIndex() const { return modelIndex_; }
    captions::CaptionPanel &captionPanel() { return *captionContent_; }
    captions::ScrollParametersPanel &scrollParametersPanel() { return *scrollPanel_; }
    captions::BootScrollPanel &bootScrollPanel() { return *bootPanel_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTopRow();
    void buildLinkStatus();
    void buildDestination();
    void buildCaptionPanel();
    void buildPanels();
    void buildOffEdgeButtons();
    void setCaptionPanelTitle();
    QRect panelPlaceBelowEditor(int height) const;
    void updateLinkStatus();
    void onAddressTextChanged(const QString &text);
    void resetPortListToClosed();

    devlink::DeviceLink &link_;
    const SettingsStore &settings_;
    QString programFolder_;
    StatusOverlay *overlay_ = nullptr;
    InputBlocker *blocker_ = nullptr;
    std::unique_ptr<OperationContext> context_;
    bool startingUp_ = false;
    bool checkingAddress_ = false;
    QList<devlink::QueueEntry> queueEntries_;

    QPushButton *portButton_ = nullptr;     // Command11_0
    QComboBox *portList_ = nullptr;         // Combo1
    QComboBox *baudList_ = nullptr;         // Combo2
    QLabel *linkStatus_ = nullptr;          // Label25
    QGroupBox *destinationFrame_ = nullptr; // Frame2
    QButtonGroup *destinationGroup_ = nullptr;
    QLineEdit *addressBox_ = nullptr;       // Text1
    QGroupBox *captionPanel_ = nullptr;     // Frame4
    captions::CaptionPanel *captionContent_ = nullptr;
    captions::ScrollParametersPanel *scrollPanel_ = nullptr;   // Frame15
    captions::BootScrollPanel *bootPanel_ = nullptr;           // Frame14
    QComboBox *modeList_ = nullptr;         // Combo8
    QGroupBox *addressBookFrame_ = nullptr; // Frame13
    QGroupBox *otherFunctions_ = nullptr;   // Frame1
    QGroupBox *linkStatusFrame_ = nullptr;  // Frame9
    int currentPanel_ = CaptionPanelInFront;
    int modelIndex_ = 1;   // Larkspur-M unless xinghao.txt says otherwise
};

} // namespace shell
