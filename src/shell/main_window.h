#pragma once
// The main window (Form1): fixed size, the top button row, the link bar, the
// destination strip, the panel stack with the caption panel, and the prompt
// overlay. Features add their panels to the stack.

#include "link/destination.h"
#include "operation/operation_context.h"
#include "shell/panel_stack.h"
#include "widgets/panel_host.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace settings {
class SettingsStore;
}
namespace widgets {
class InputBlocker;
class PopupList;
class ProgressWindow;
class SecondaryWindow;
class StatusOverlay;
class TrafficLogWindow;
} // namespace widgets
namespace devices {
class AddressBookPanel;
class AddressEntryView;
class FactoryResetView;
class OtherFunctionsMenu;
}
namespace pictures {
class PictureTextPanel;
class StaticLogoPanel;
} // namespace pictures
namespace captions {
class BootScrollPanel;
class CaptionPanel;
class ScrollParametersPanel;
} // namespace captions

namespace shell {

class DestinationStrip;
class LinkBar;

inline const QString kDefaultTitle = QStringLiteral("Larkspur - 2 视频字幕机信息发布程序RV-V0.32");
inline const QString kTitleFile = QStringLiteral("SoFtwareName.TXT");
inline const QString kDefaultScrollText = QStringLiteral("欢迎使用多功能彩色滚动字幕机。");

class MainWindow : public QWidget {
public:
    MainWindow(devlink::DeviceLink &link, platform::Clock &clock, platform::Dialogs &dialogs,
               const settings::SettingsStore &settings, QString programFolder,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    // The whole start-up: the splash while the settings load, every restore,
    // the window shown. The port test follows as soon as the event loop runs,
    // so the window paints and takes input first.
    void startUp();
    // The end of start-up: the chosen port opened and closed once. Input
    // that comes meanwhile is held and handed on afterwards. Skipped when an
    // operation has the window busy already (it tests the port itself).
    void testPortOnce();
    bool portTestPending() const { return portTestPending_; }
    // Shows (true) or hides (false) the splash during start-up.
    void setSplash(std::function<void(bool)> splash) { onSplash_ = std::move(splash); }

    operation::OperationContext &context() { return *context_; }
    widgets::StatusOverlay &overlay() { return *overlay_; }
    widgets::InputBlocker &inputBlocker() { return *blocker_; }
    LinkBar &linkBar() { return *linkBar_; }
    DestinationStrip &destinationStrip() { return *destination_; }
    PanelStack &panels() { return *panels_; }
    bool startingUp() const { return startingUp_; }
    // True while a report in Form2 holds the window's controls.
    bool heldForReport() const { return !heldControls_.isEmpty(); }

    // The destination the operator chose, resolved; shows the message and
    // gives nothing when the choice cannot be sent to.
    std::optional<devlink::Destination> resolveDestination();
    devlink::DestinationOption destinationOption() const;
    void setQueueEntries(QList<devlink::QueueEntry> entries);
    void restoreDestination();

    // "扫描连接的设备": probes the ticked entries, then shows the report in
    // Form2 with the window's controls disabled until it is closed.
    void scanDevices();
    widgets::SecondaryWindow &secondaryWindow() { return *secondary_; }
    widgets::ProgressWindow &progressWindow() { return *progress_; }
    // The system beep of the scan's end; tests count it.
    void setBeep(std::function<void()> beep) { beep_ = std::move(beep); }

    // The operator's actions, also used by tests.
    void openPortList();
    void choosePort(int index);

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
    void openStaticLogoPanel();        // "编辑开机静止信息"
    void openPictureTextPanel();       // "编辑滚动图文短信"
    void openTrafficLog();             // "通信记录", from the caption editor's menu
    widgets::TrafficLogWindow *trafficLogWindow() const;
    int currentPanel() const { return panels_->current(); }
    int modelIndex() const { return modelIndex_; }
    captions::CaptionPanel &captionPanel() { return *captionContent_; }
    captions::ScrollParametersPanel &scrollParametersPanel();
    captions::BootScrollPanel &bootScrollPanel();
    devices::AddressBookPanel &addressBook() { return *addressBook_; }
    devices::OtherFunctionsMenu &otherFunctions() { return *otherFunctions_; }
    // "关闭字幕" and "恢复字幕" of the top row.
    void switchCaptions(bool on);
    // Maintenance: the menu items and keyboard-only buttons that start it.
    void readParameters();        // ⒋
    void readCaptionInfo();       // ⒎
    void readStaticGlyph();       // ⒊
    void writeDeviceAddress();    // ⒈, in the secondary window
    void factoryReset();          // ⒌, in the secondary window
    void eraseFontLibrary();      // Command20
    void downloadFontBlocks();    // Command18
    void showHelp();              // "帮助"
    devices::FactoryResetView &factoryResetView();
    devices::AddressEntryView &addressEntryView();
    // What start-up does not show (the other functions' panel, the scroll
    // parameter and boot message panels, the maintenance views) is built
    // after the window's first paint, a part per turn of the event loop, so
    // the window shows sooner. Each part is also built as soon as anything
    // needs it; this builds all that are left now.
    void ensureDeferredParts();
    bool deferredPartsBuilt() const;
    // The picture panels are built the first time they are needed (opened,
    // asked for, or read at exit), with everything start-up gave them.
    pictures::StaticLogoPanel &staticLogoPanel();
    pictures::PictureTextPanel &pictureTextPanel();
    bool picturePanelsBuilt() const { return logoPanel_ || pictureTextPanel_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildTopRow();
    void buildCaptionFrame();
    void buildPanels();
    void buildOffEdgeButtons();
    void buildOtherFunctions();
    void buildMaintenance();
    void buildMaintenanceViews();
    QPlainTextEdit *renderSource();
    void buildNextDeferredPart();
    QWidget *firstTabStopAfterBootPanel() const;
    void setCaptionPanelTitle();
    void prepareStaticLogoPanel();
    void preparePictureTextPanel();
    void buildStaticLogoPanel();
    const QStringList &pictureFonts();
    void buildPictureTextPanel();
    void slotRecorded(bool small, const QString &summary);
    QRect panelPlaceBelowEditor(int height) const;
    void settingsNotWritable(const QString &folder);
    void holdForReport(bool hold);

    const settings::SettingsStore &settings_;
    QString programFolder_;
    widgets::StatusOverlay *overlay_ = nullptr;
    widgets::InputBlocker *blocker_ = nullptr;
    std::unique_ptr<operation::OperationContext> context_;
    LinkBar *linkBar_ = nullptr;
    DestinationStrip *destination_ = nullptr;   // Frame2
    PanelStack *panels_ = nullptr;
    bool portTestPending_ = false;
    bool startingUp_ = false;

    QPushButton *portButton_ = nullptr;     // Command11_0
    QGroupBox *captionFrame_ = nullptr;     // Frame4
    captions::CaptionPanel *captionContent_ = nullptr;
    captions::ScrollParametersPanel *scrollPanel_ = nullptr;   // Frame15
    captions::BootScrollPanel *bootPanel_ = nullptr;           // Frame14
    pictures::StaticLogoPanel *logoPanel_ = nullptr;           // Frame12
    pictures::PictureTextPanel *pictureTextPanel_ = nullptr;   // Frame10
    widgets::PopupList *modeList_ = nullptr;                   // Combo8
    devices::AddressBookPanel *addressBook_ = nullptr;   // Frame13
    devices::OtherFunctionsMenu *otherFunctions_ = nullptr;   // Label8, Frame1
    widgets::PanelHost maintenanceHost_;   // the views keep a reference
    devices::FactoryResetView *factoryReset_ = nullptr;
    devices::AddressEntryView *addressEntry_ = nullptr;
    QPushButton *bootEditorButton_ = nullptr;   // Command43
    QPushButton *logoButton_ = nullptr;         // Command26
    QPushButton *pictureTextButton_ = nullptr;  // Command15
    QPlainTextEdit *renderSource_ = nullptr;    // Text13, hidden, built when needed
    QString renderSourceText_;                  // what start-up gave it
    bool deferredStarted_ = false;              // the first paint has queued the parts
    std::function<void(bool)> onSplash_;
    std::function<void()> beep_ = [] { QApplication::beep(); };
    widgets::SecondaryWindow *secondary_ = nullptr;   // Form2
    QPointer<widgets::TrafficLogWindow> trafficLog_;
    widgets::ProgressWindow *progress_ = nullptr;
    QList<QPointer<QWidget>> heldControls_;   // disabled while a report is read
    bool settingsFailureTold_ = false;
    QString settingsFailureFolder_;
    int modelIndex_ = 1;   // Larkspur-M unless xinghao.txt says otherwise
    widgets::PanelHost panelHost_;   // for the panels built later
    QStringList pictureFonts_;             // read from the system once
    bool picturePanelsPrepared_ = false;   // start-up has read what they need
};

} // namespace shell
