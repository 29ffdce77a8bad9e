#include "shell/main_window.h"

#include "captions/send_mode.h"
#include "captions/widgets/boot_scroll_panel.h"
#include "captions/widgets/caption_panel.h"
#include "captions/widgets/scroll_parameters_panel.h"
#include "operation/link_choices.h"
#include "operation/port_faults.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/text_files.h"
#include "devices/device_scan.h"
#include "devices/display_sets.h"
#include "devices/widgets/address_book_panel.h"
#include "devices/widgets/other_functions_menu.h"
#include "devices/other_functions.h"
#include "devices/widgets/help_viewer.h"
#include "link/device_link.h"
#include "platform/program_paths.h"
#include "pictures/picture_lists.h"
#include "pictures/text_render.h"
#include "pictures/widgets/picture_text_panel.h"
#include "pictures/widgets/static_logo_panel.h"
#include "platform/gbk_codec.h"
#include "program/shutdown.h"
#include "program/startup.h"
#include "settings/parameter_files.h"
#include "settings/settings_store.h"
#include "shell/destination_strip.h"
#include "shell/link_bar.h"
#include "widgets/input_blocker.h"
#include "widgets/off_edge_button.h"
#include "widgets/panel_host.h"
#include "widgets/popup_list.h"
#include "widgets/progress_window.h"
#include "widgets/secondary_window.h"
#include "widgets/status_overlay.h"
#include "widgets/traffic_log_window.h"
#include "widgets/twips.h"

#include <QApplication>
#include <QTimer>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace shell {

using widgets::twips;
using widgets::twipsRect;

namespace {
const QString kSendModeCaption = QStringLiteral("当前发送模式 → ");
// Frame4 holds the caption panel; the panels shown in its place are laid
// out relative to the caption editor's top.
constexpr int kCaptionFrameLeft = 60;
constexpr int kCaptionFrameTop = 1020;
constexpr int kCaptionEditorTop = 300;   // inside the caption panel
bool IsTabStop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// The first of a panel's tab stops in the window's keyboard order.
QWidget *FirstTabStopIn(QWidget *panel)
{
    QWidget *window = panel->window();
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain()) {
        if (IsTabStop(w) && panel->isAncestorOf(w))
            return w;
    }
    return panel;
}

// A panel built after the window: its tab stops go, in their own order,
// just before the tab stop `before`, where they would have been had the
// panel been built with the window.
void InsertTabStops(const QList<QWidget *> &stops, QWidget *before);

void InsertTabStops(QWidget *panel, QWidget *before)
{
    QList<QWidget *> stops;
    for (QWidget *w = panel->nextInFocusChain(); w != panel && panel->isAncestorOf(w); w = w->nextInFocusChain()) {
        if (IsTabStop(w))
            stops << w;
    }
    InsertTabStops(stops, before);
}

void InsertTabStops(const QList<QWidget *> &stops, QWidget *before)
{
    QWidget *after = before->previousInFocusChain();
    while (after != before && !IsTabStop(after))
        after = after->previousInFocusChain();
    if (after == before)
        return;
    for (QWidget *stop : std::as_const(stops)) {
        QWidget::setTabOrder(after, stop);
        after = stop;
    }
}

} // namespace

QSize MainWindow::fixedClientSize()
{
    // The outer size is 9600 x 7700 twips; the frame and title bar of a
    // single-border window take about 120 x 510 of it.
    return QSize(twips(9600 - 120), twips(7700 - 510));
}

MainWindow::MainWindow(devlink::DeviceLink &link, platform::Clock &clock, platform::Dialogs &dialogs,
                       const settings::SettingsStore &settings, QString programFolder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings), programFolder_(std::move(programFolder))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kDefaultTitle);
    setFixedSize(fixedClientSize());

    // Form2 first: its splash lines are drawn while the rest is built.
    secondary_ = new widgets::SecondaryWindow(this);

    blocker_ = new widgets::InputBlocker(this);
    overlay_ = new widgets::StatusOverlay(clock, this);
    context_ = std::make_unique<operation::OperationContext>(
        operation::OperationContext{link, clock, dialogs, settings_, *overlay_,
                                    [this] { linkBar_->resetPortToClosed(); },
                                    [this] { linkBar_->showClosedForThisRun(); }});
    panels_ = new PanelStack(this);
    buildTopRow();
    linkBar_ = new LinkBar(*context_, *blocker_, this);
    buildCaptionFrame();
    destination_ = new DestinationStrip(settings_, dialogs, this);
    destination_->setQueueSource([this] { return addressBook_->queueEntries(); });
    // A strip across the caption panel's top edge, right of its caption.
    destination_->setGeometry(twipsRect(3900, 785, 5520, 420));
    buildPanels();
    buildOffEdgeButtons();
    overlay_->raise();

    settings_.setOnWriteFailure([this](const QString &folder) { settingsNotWritable(folder); });

    // Whoever held the window while Form2 showed a report is done now.
    secondary_->setOnClosed([this] { holdForReport(false); });
    onSplash_ = [this](bool on) { on ? secondary_->showSplash() : secondary_->hideSplash(); };
    progress_ = new widgets::ProgressWindow(this);
    overlay_->setProgressWindow(progress_);
    addressBook_->setOnScan([this] { scanDevices(); });
    buildMaintenance();
}

MainWindow::~MainWindow()
{
    settings_.setOnWriteFailure({});
}

void MainWindow::settingsNotWritable(const QString &folder)
{
    // Once a run: every later write would fail the same way.
    if (settingsFailureTold_)
        return;
    settingsFailureTold_ = true;
    if (startingUp_) {
        settingsFailureFolder_ = folder;   // told once the window is up
        return;
    }
    context_->dialogs.message(program::kSettingsNotWritableTitle,
                              program::SettingsNotWritableText(folder), platform::MessageIcon::Warning);
}

void MainWindow::buildTopRow()
{
    struct Button {
        const char *name;
        QString caption;
    };
    const Button buttons[] = {
        {"Command11_0", QStringLiteral("选择串口")},   {"Command11_1", QStringLiteral("关闭字幕")},
        {"Command11_2", QStringLiteral("恢复字幕")},   {"Command5", QStringLiteral("滚动参数设置")},
        {"Command8", QStringLiteral("发送模式选择")}, {"Command4", QStringLiteral("帮助")},
    };
    int left = 120;
    for (const Button &b : buttons) {
        auto *button = new QPushButton(b.caption, this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setGeometry(twipsRect(left, 120, 1440, 420));
        left += 1540;
    }
    portButton_ = findChild<QPushButton *>(QStringLiteral("Command11_0"));
    connect(portButton_, &QPushButton::clicked, this, &MainWindow::openPortList);
    connect(findChild<QPushButton *>(QStringLiteral("Command5")), &QPushButton::clicked, this,
            &MainWindow::openScrollParameters);
    connect(findChild<QPushButton *>(QStringLiteral("Command11_1")), &QPushButton::clicked, this,
            [this] { switchCaptions(false); });
    connect(findChild<QPushButton *>(QStringLiteral("Command11_2")), &QPushButton::clicked, this,
            [this] { switchCaptions(true); });
    connect(findChild<QPushButton *>(QStringLiteral("Command8")), &QPushButton::clicked, this,
            &MainWindow::openModeList);
}

void MainWindow::buildOtherFunctions()
{
    widgets::PanelHost host;
    host.destination = [this] { return destination_->choice(); };
    host.portListClosed = [this] { return linkBar_->portClosed(); };
    host.setBusy = [this](bool busy) { busy ? blocker_->enter() : blocker_->leave(); };
    otherFunctions_ = new devices::OtherFunctionsMenu(*context_, host, this);

    devices::OtherFunctionsMenu::Hooks hooks;
    hooks.openBaudList = [this](const QPoint &at) {
        linkBar_->portList().hide();
        linkBar_->baudList().setEnabled(true);
        linkBar_->openBaudList(at);
    };
    hooks.hidePortList = [this] { linkBar_->portList().hide(); };
    hooks.secondaryShown = [this] { return secondary_ && secondary_->isVisible(); };
    hooks.showInEditor = [this](const QString &text) { captionContent_->setEditorText(text); };
    hooks.help = [this] { devices::ShowOtherFunctionsHelp(*secondary_, platform::helpFolder()); };
    hooks.writeAddress = [this] { writeDeviceAddress(); };
    hooks.readGlyph = [this] { readStaticGlyph(); };
    hooks.readParameters = [this] { readParameters(); };
    hooks.factoryReset = [this] { factoryReset(); };
    hooks.readCaptionInfo = [this] { readCaptionInfo(); };
    hooks.built = [this] {
        otherFunctions_->panel().installEventFilter(this);
        // The keyboard reaches the list and the diagnostic row where it did
        // when the menu was built with the window: before the hidden text
        // source and the mode list.
        QWidget *row = otherFunctions_->videoChoices().parentWidget();
        QList<QWidget *> stops{&otherFunctions_->displaySets()};
        for (QWidget *w = row->nextInFocusChain(); w != row && row->isAncestorOf(w); w = w->nextInFocusChain()) {
            if (IsTabStop(w))
                stops << w;
        }
        InsertTabStops(stops, renderSource_ ? static_cast<QWidget *>(renderSource_) : modeList_);
        overlay_->raise();
    };
    hooks.toggled = [this](bool open) {
        addressBook_->setVisible(!open);
        linkBar_->statusFrame().setVisible(!open);
        if (open)
            linkBar_->closeLists();
        overlay_->raise();
    };
    otherFunctions_->setHooks(std::move(hooks));
}

void MainWindow::switchCaptions(bool on)
{
    if (blocker_->busy())
        return;
    widgets::BusyGuard busy(*blocker_);
    if (devices::SendCaptionsSwitch(*context_, destination_->choice(), on) == devices::SwitchOutcome::Sent)
        overlay_->FlashPrompt(operation::kDoneText, 1000);
    context_->clock.pause(50);
}

void MainWindow::buildCaptionFrame()
{
    captionFrame_ = new QGroupBox(kSendModeCaption + captions::SendModeItems().at(0), this);
    captionFrame_->setObjectName(QStringLiteral("Frame4"));
    captionFrame_->setGeometry(twipsRect(kCaptionFrameLeft, kCaptionFrameTop, 9360, 3260));
    captionFrame_->installEventFilter(this);

    // The address book and the other-functions panel stand under the caption
    // panel.
    addressBook_ = new devices::AddressBookPanel(context_->dialogs, settings_, programFolder_, this);
    addressBook_->setGeometry(QRect(QPoint(twips(kCaptionFrameLeft), twips(4880)),
                                    devices::AddressBookPanel::designSize()));
    buildOtherFunctions();

    modeList_ = new widgets::PopupList(this);
    modeList_->setObjectName(QStringLiteral("Combo8"));
    modeList_->addItems(captions::SendModeItems());
    modeList_->hide();
    connect(modeList_, &QComboBox::activated, this, &MainWindow::chooseSendMode);
}

void MainWindow::buildPanels()
{
    widgets::PanelHost host;
    host.destination = [this] { return destination_->choice(); };
    host.portListClosed = [this] { return linkBar_->portClosed(); };
    host.setBusy = [this](bool busy) { busy ? blocker_->enter() : blocker_->leave(); };

    captionContent_ = new captions::CaptionPanel(*context_, host, captionFrame_);
    captionContent_->move(0, 0);
    for (const char *name : {"Command25_0", "Command25_1"}) {
        if (auto *button = captionContent_->findChild<QWidget *>(QString::fromLatin1(name)))
            button->installEventFilter(this);
    }

    panelHost_ = host;

    // The caption frame stays under the destination strip that crosses its top edge.
    panels_->add(CaptionPanelInFront, {captionFrame_, {}, {}, false});
    // The panels below start hidden: built after the window's first paint,
    // or when first asked for if that comes sooner.
    panels_->addBuiltLater(ScrollParametersInFront, [this] { return &scrollParametersPanel(); },
                           {nullptr, [this] { return panelPlaceBelowEditor(2430); },
                            [this] { scrollPanel_->open(); }});
    panels_->addBuiltLater(BootScrollInFront, [this] { return &bootScrollPanel(); },
                           {nullptr, [this] { return panelPlaceBelowEditor(2630); },
                            [this] { overlay_->HidePrompt(); }});
    // The picture panels take the caption panel's place, down to the
    // address book: their previews need the height. They are built when
    // first opened.
    panels_->addBuiltLater(StaticLogoInFront, [this] { return &staticLogoPanel(); },
                 {nullptr, [this] { return QRect(captionFrame_->geometry().topLeft(), logoPanel_->size()); },
                  [this] {
                      overlay_->HidePrompt();
                      logoPanel_->open();
                  },
                  true});
    panels_->addBuiltLater(PictureTextInFront, [this] { return &pictureTextPanel(); },
                 {nullptr, [this] { return QRect(captionFrame_->geometry().topLeft(), pictureTextPanel_->size()); },
                  [this] {
                      overlay_->HidePrompt();
                      pictureTextPanel_->open();
                  },
                  true});
    panels_->setOnChanged([this](int number) {
        // The keyboard's way to a panel rests while that panel is open.
        if (bootEditorButton_)
            bootEditorButton_->setEnabled(number != BootScrollInFront);
        if (logoButton_)
            logoButton_->setEnabled(number != StaticLogoInFront);
        if (pictureTextButton_)
            pictureTextButton_->setEnabled(number != PictureTextInFront);
        // The destination strip crosses the top edge of a panel in the
        // caption panel's place.
        destination_->raise();
        overlay_->raise();
    });

    // The panels whose buttons lie beyond the window's edge, reachable with
    // the mouse too.
    captionContent_->addContextAction(QStringLiteral("滚动参数设置"), [this] { openScrollParameters(); });
    captionContent_->addContextAction(QStringLiteral("编辑开机滚动信息"), [this] { openBootScrollEditor(); });
    captionContent_->addContextAction(QStringLiteral("编辑开机静止信息"), [this] { openStaticLogoPanel(); });
    captionContent_->addContextAction(QStringLiteral("编辑滚动图文短信"), [this] { openPictureTextPanel(); });
    captionContent_->addContextAction(widgets::kTrafficWindowTitle, [this] { openTrafficLog(); });
}

void MainWindow::openTrafficLog()
{
    if (!trafficLog_)
        trafficLog_ = new widgets::TrafficLogWindow(context_->link.trafficLog(), this);
    trafficLog_->show();
    trafficLog_->raise();
    trafficLog_->activateWindow();
}

widgets::TrafficLogWindow *MainWindow::trafficLogWindow() const
{
    return trafficLog_;
}

void MainWindow::buildOffEdgeButtons()
{
    // These keep their places right of the window's edge: the keyboard's
    // focus order reaches them (Tab, then Space).
    bootEditorButton_ = new widgets::OffEdgeButton(QStringLiteral("编辑开机滚动信息"),
                                                   twipsRect(11040, 1500, 1300, 400), this);
    bootEditorButton_->setObjectName(QStringLiteral("Command43"));
    connect(bootEditorButton_, &QPushButton::clicked, this, &MainWindow::openBootScrollEditor);
    logoButton_ = new widgets::OffEdgeButton(QStringLiteral("编辑开机静止信息"),
                                             twipsRect(10200, 2000, 1300, 400), this);
    logoButton_->setObjectName(QStringLiteral("Command26"));
    connect(logoButton_, &QPushButton::clicked, this, &MainWindow::openStaticLogoPanel);
    pictureTextButton_ = new widgets::OffEdgeButton(QStringLiteral("编辑滚动图文短信"),
                                                    twipsRect(11640, 2500, 1300, 400), this);
    pictureTextButton_->setObjectName(QStringLiteral("Command15"));
    connect(pictureTextButton_, &QPushButton::clicked, this, &MainWindow::openPictureTextPanel);
    // Back to the caption panel of the current mode.
    auto *captionButton = new widgets::OffEdgeButton(QStringLiteral("字幕发送界面"),
                                                     twipsRect(12360, 1500, 1300, 400), this);
    captionButton->setObjectName(QStringLiteral("Command32"));
    connect(captionButton, &QPushButton::clicked, this, &MainWindow::sendModeChanged);
}

void MainWindow::scanDevices()
{
    if (blocker_->busy())
        return;
    // The scan goes to the ticked entries whatever the destination; the
    // operator's choice comes back afterwards.
    const devlink::DestinationOption before = destination_->option();
    destination_->setOption(devlink::DestinationOption::Queue);
    const auto queue = operation::ResolveOrTell(*context_, destination_->choice());
    if (!queue) {
        destination_->setOption(before);
        return;
    }
    devices::ScanResult result;
    {
        widgets::BusyGuard busy(*blocker_);
        progress_->begin(devices::kScanWindowTitle, devices::kScanStopText);
        result = devices::ScanDevices(*context_, *queue, [this](int index, int total, quint8 address) {
            progress_->setText(devices::ScanProgressText(index, total, address));
            return !progress_->stopRequested();
        });
        progress_->finish();
    }
    destination_->setOption(before);
    if (result.fault)
        return;   // shown already; there is nothing to report
    secondary_->ShowTextWindow(QString(), devices::ScanReportText(result), 4500, 5000, 5300, 5200);
    secondary_->placeAt(widgets::SecondaryWindow::reportPlace(frameGeometry()));
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            context_->clock.pause(50);
        if (beep_)
            beep_();
    }
    // Until the operator has read the report.
    holdForReport(true);
}

void MainWindow::holdForReport(bool hold)
{
    // The controls, not the window: Form2 and the progress window belong to
    // it and must stay usable.
    if (hold) {
        for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!w->isWindow() && w->isEnabled()) {
                heldControls_ << w;
                w->setEnabled(false);
            }
        }
    } else {
        for (const QPointer<QWidget> &w : std::as_const(heldControls_)) {
            if (w)
                w->setEnabled(true);
        }
        heldControls_.clear();
    }
}

void MainWindow::openPortList()
{
    linkBar_->openPortList(portButton_->geometry());
}

void MainWindow::choosePort(int index)
{
    linkBar_->choosePort(index);
}

devlink::DestinationOption MainWindow::destinationOption() const
{
    return destination_->option();
}

void MainWindow::setQueueEntries(QList<devlink::QueueEntry> entries)
{
    destination_->setQueueSource([entries = std::move(entries)] { return entries; });
}

std::optional<devlink::Destination> MainWindow::resolveDestination()
{
    return operation::ResolveOrTell(*context_, destination_->choice());
}

void MainWindow::restoreDestination()
{
    destination_->restore();
}

void MainWindow::startUp()
{
    startingUp_ = true;
    linkBar_->setStartingUp(true);
    linkBar_->portList().setEnabled(false);
    if (otherFunctions_->built())
        otherFunctions_->panel().hide();
    chooseSendMode(captions::ScrollLarge);
    if (onSplash_)
        onSplash_(true);
    QApplication::processEvents();

    destination_->addressBox().setText(QStringLiteral("0"));
    for (int mode = 0; mode < captions::kSendModeCount; ++mode)
        captionContent_->memory().setText(mode, QString());
    // A menu built later starts so by itself.
    if (otherFunctions_->built()) {
        otherFunctions_->displaySets().clear();
        otherFunctions_->displaySets().addItems(devices::DisplaySetItems());
        otherFunctions_->displaySets().setCurrentIndex(devices::kDisplaySetCancel);
    }
    renderSourceText_ = settings::fromCrLf(program::RenderSourceSample());
    if (renderSource_)
        renderSource_->setPlainText(renderSourceText_);

    setWindowTitle(kDefaultTitle);
    linkBar_->portList().hide();
    if (const auto title = platform::readFirstLine(programFolder_, kTitleFile))
        setWindowTitle(*title);

    // The scroll-large text: the stored one, or the welcome sentence.
    QString scrollText = settings_.ReadSetting(captions::CaptionMemory::settingsKey(0));
    if (scrollText.isEmpty())
        scrollText = kDefaultScrollText;
    captionContent_->setEditorText(scrollText);
    captionContent_->memory().setText(captions::ScrollLarge, scrollText);
    layoutPass();

    destination_->addressBox().setText(QStringLiteral("0"));
    settings_.probeWritable();
    addressBook_->load();
    const auto restore = operation::ConfigureLinkAtStartup(*context_);
    linkBar_->restore(restore);
    program::CreateBootSelectFile(settings_);
    destination_->addressBox().setText(QStringLiteral("0"));
    modelIndex_ = settings::LoadModelChoice(settings_).index;
    addressBook_->setModelAllowsNote(settings::ModelAllowsAdjustments(modelIndex_));
    captionContent_->setSecondEditorText(program::SecondEditorText(settings_));
    // From here on the picture panels get all start-up has for them (the
    // installed fonts, the stored values, the model rule): those built
    // already now, the others when first needed.
    picturePanelsPrepared_ = true;
    if (logoPanel_)
        prepareStaticLogoPanel();
    if (pictureTextPanel_)
        preparePictureTextPanel();

    show();
    if (onSplash_)
        onSplash_(false);
    layoutPass();
    QApplication::processEvents();
    if (const int mode = program::LastSendMode(settings_); mode != captions::ScrollLarge)
        chooseSendMode(mode);
    restoreDestination();
    show();

    startingUp_ = false;
    linkBar_->setStartingUp(false);
    if (!settingsFailureFolder_.isEmpty()) {
        context_->dialogs.message(program::kSettingsNotWritableTitle,
                                  program::SettingsNotWritableText(settingsFailureFolder_),
                                  platform::MessageIcon::Warning);
        settingsFailureFolder_.clear();
    }
    portTestPending_ = true;
    QTimer::singleShot(0, this, [this] { testPortOnce(); });
}

void MainWindow::testPortOnce()
{
    if (!portTestPending_)
        return;
    portTestPending_ = false;
    if (blocker_->busy())
        return;
    widgets::HoldGuard hold(*blocker_);
    operation::TestPortAtStartup(*context_, linkBar_->portIndex());
}

QPlainTextEdit *MainWindow::renderSource()
{
    if (!renderSource_) {
        // What picture texts are drawn from; never shown.
        renderSource_ = new QPlainTextEdit(this);
        renderSource_->setObjectName(QStringLiteral("Text13"));
        renderSource_->setLineWrapMode(QPlainTextEdit::NoWrap);
        renderSource_->hide();
        renderSource_->setPlainText(renderSourceText_);
        InsertTabStops(QList<QWidget *>{renderSource_}, modeList_);
    }
    return renderSource_;
}

captions::ScrollParametersPanel &MainWindow::scrollParametersPanel()
{
    if (!scrollPanel_) {
        scrollPanel_ = new captions::ScrollParametersPanel(*context_, panelHost_, this);
        scrollPanel_->hide();
        scrollPanel_->setOnBack([this] {
            scrollPanel_->hide();
            QApplication::processEvents();
            sendModeChanged();
        });
        // In the keyboard's order where the window's build put it: after
        // the caption panel, before the boot message panel.
        InsertTabStops(scrollPanel_, bootPanel_ ? FirstTabStopIn(bootPanel_) : firstTabStopAfterBootPanel());
        overlay_->raise();
    }
    return *scrollPanel_;
}

captions::BootScrollPanel &MainWindow::bootScrollPanel()
{
    if (!bootPanel_) {
        bootPanel_ = new captions::BootScrollPanel(*context_, panelHost_, this);
        bootPanel_->hide();
        InsertTabStops(bootPanel_, firstTabStopAfterBootPanel());
        overlay_->raise();
    }
    return *bootPanel_;
}

QWidget *MainWindow::firstTabStopAfterBootPanel() const
{
    if (logoPanel_)
        return FirstTabStopIn(logoPanel_);
    if (pictureTextPanel_)
        return FirstTabStopIn(pictureTextPanel_);
    return bootEditorButton_;
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (deferredStarted_)
        return;
    deferredStarted_ = true;
    // After this paint has reached the screen.
    QMetaObject::invokeMethod(this, [this] { buildNextDeferredPart(); }, Qt::QueuedConnection);
}

void MainWindow::buildNextDeferredPart()
{
    // One part a turn: keys typed meanwhile are taken between the parts.
    if (!otherFunctions_->built())
        otherFunctions_->build();
    else if (!scrollPanel_)
        scrollParametersPanel();
    else if (!bootPanel_)
        bootScrollPanel();
    else if (!factoryReset_)
        buildMaintenanceViews();
    else if (!renderSource_)
        renderSource();
    if (!deferredPartsBuilt())
        QMetaObject::invokeMethod(this, [this] { buildNextDeferredPart(); }, Qt::QueuedConnection);
}

void MainWindow::ensureDeferredParts()
{
    otherFunctions_->build();
    scrollParametersPanel();
    bootScrollPanel();
    buildMaintenanceViews();
    renderSource();
}

bool MainWindow::deferredPartsBuilt() const
{
    return otherFunctions_->built() && scrollPanel_ && bootPanel_ && factoryReset_ && renderSource_;
}

const QStringList &MainWindow::pictureFonts()
{
    if (pictureFonts_.isEmpty())
        pictureFonts_ = pictures::FontListItems(pictures::InstalledFonts());
    return pictureFonts_;
}

pictures::StaticLogoPanel &MainWindow::staticLogoPanel()
{
    buildStaticLogoPanel();
    return *logoPanel_;
}

pictures::PictureTextPanel &MainWindow::pictureTextPanel()
{
    buildPictureTextPanel();
    return *pictureTextPanel_;
}

void MainWindow::buildStaticLogoPanel()
{
    if (logoPanel_)
        return;
    logoPanel_ = new pictures::StaticLogoPanel(*context_, panelHost_, renderSource(), this);
    logoPanel_->setOnHideSecondary([this] { secondary_->hide(); });
    logoPanel_->hide();
    if (picturePanelsPrepared_)
        prepareStaticLogoPanel();
    logoPanel_->setTitle(kSendModeCaption + modeList_->itemText(sendMode()));
    // The keyboard reaches it where it would with the window's other
    // panels: after the boot message panel, before the picture texts.
    InsertTabStops(logoPanel_, pictureTextPanel_ ? FirstTabStopIn(pictureTextPanel_) : bootEditorButton_);
    overlay_->raise();
}

void MainWindow::buildPictureTextPanel()
{
    if (pictureTextPanel_)
        return;
    pictureTextPanel_ = new pictures::PictureTextPanel(*context_, panelHost_, this);
    pictureTextPanel_->setOnRecorded(
        [this](bool small, const QString &summary) { slotRecorded(small, summary); });
    pictureTextPanel_->hide();
    if (picturePanelsPrepared_)
        preparePictureTextPanel();
    // In the keyboard's order just before the buttons beyond the edge.
    InsertTabStops(pictureTextPanel_, bootEditorButton_);
    overlay_->raise();
}

void MainWindow::prepareStaticLogoPanel()
{
    // The fonts first: the stored font is an index into them. Then what the
    // panel held when the program last closed.
    logoPanel_->setFontItems(pictureFonts());
    logoPanel_->setParams(
        settings::ReadStaticPictureParams(settings_, logoPanel_->params(), logoPanel_->fontCount()));
    if (const auto bytes = platform::readFileBytes(settings_.folder(), program::kPictureTextFile))
        logoPanel_->setLogoText(platform::fromGbk(*bytes));
}

void MainWindow::preparePictureTextPanel()
{
    pictureTextPanel_->setFontItems(pictureFonts());
    pictureTextPanel_->setAdjustmentsAllowed(settings::ModelAllowsAdjustments(modelIndex_));
}

void MainWindow::slotRecorded(bool small, const QString &summary)
{
    // The slots' records go where the operator of that static mode looks.
    if (pictures::SummaryGoesToEditor(small, sendMode()))
        captionContent_->setEditorText(summary);
}

int MainWindow::sendMode() const
{
    return qMax(0, modeList_->currentIndex());
}

void MainWindow::openModeList()
{
    const QRect b = findChild<QPushButton *>(QStringLiteral("Command8"))->geometry();
    modeList_->popUpAt(QRect(b.left(), b.top() + b.height() - twips(280), b.width(),
                             modeList_->sizeHint().height()));
}

void MainWindow::chooseSendMode(int mode)
{
    if (!captions::IsValidMode(mode))
        return;
    if (modeList_->currentIndex() != mode)
        modeList_->setCurrentIndex(mode);
    modeList_->hide();
    sendModeChanged();
}

void MainWindow::setCaptionPanelTitle()
{
    captionFrame_->setTitle(kSendModeCaption + modeList_->itemText(sendMode()));
}

void MainWindow::sendModeChanged()
{
    const int mode = sendMode();
    panels_->bringToFront(CaptionPanelInFront);
    overlay_->HidePrompt();
    if (captions::IsScrollMode(mode)) {
        captionContent_->applyScrollLayout(mode);
    } else {
        captionContent_->applyStaticLayout(mode);
        // The static text parameters of the last run win over the mode's record.
        captionContent_->setStaticOptions(
            captions::ReadStaticTextParams(settings_, captionContent_->staticOptions()));
    }
    setCaptionPanelTitle();
    if (logoPanel_)
        logoPanel_->setTitle(kSendModeCaption + modeList_->itemText(mode));
}

void MainWindow::layoutPass()
{
    // The address book under the caption panel, the other functions under it.
    const QRect caption = captionFrame_->geometry();
    QRect book = addressBook_->geometry();
    book.moveTop(caption.bottom() + 1 + twips(600));
    addressBook_->setGeometry(book);
    otherFunctions_->opener().setGeometry(twips(60), book.top() - twips(330), twips(1500), twips(300));
    otherFunctions_->setBookTop(book.top());
    sendModeChanged();
}

QRect MainWindow::panelPlaceBelowEditor(int heightTwips) const
{
    // 900 twips below the editor's top as it stands in its frame: so placed
    // the panel ends above the opener of the other functions.
    return QRect(twips(kCaptionFrameLeft + 120), twips(kCaptionEditorTop + 900), twips(9255), twips(heightTwips));
}

void MainWindow::openScrollParameters()
{
    if (blocker_->busy())
        return;
    panels_->bringToFront(ScrollParametersInFront);
}

void MainWindow::openBootScrollEditor()
{
    if (blocker_->busy())
        return;
    panels_->bringToFront(BootScrollInFront);
    // Its opener rests now: the keyboard goes on in the editor, not to the
    // next button beyond the edge.
    bootScrollPanel().focusText();
}

void MainWindow::openStaticLogoPanel()
{
    if (blocker_->busy())
        return;
    panels_->bringToFront(StaticLogoInFront);
    // The opener rests now; the keyboard goes on in the panel rather than
    // to the next button beyond the edge.
    if (logoPanel_)
        logoPanel_->focusText();
}

void MainWindow::openPictureTextPanel()
{
    if (blocker_->busy())
        return;
    panels_->bringToFront(PictureTextInFront);
    if (pictureTextPanel_)
        pictureTextPanel_->focusText();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        if (watched == &otherFunctions_->panel()) {
            // The pointer over the other functions closes the port and baud lists.
            linkBar_->closeLists();
        } else if (watched == captionFrame_ || watched == this) {
            otherFunctions_->clearHighlight();
        }
        if (watched != &otherFunctions_->panel() && modeList_->isVisible()) {
            // Over the caption panel or a send button it closes the mode list.
            modeList_->hidePopup();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!isMinimized() && !isMaximized() && size() != fixedClientSize())
        resize(fixedClientSize());
    if (destination_)
        restoreDestination();
    if (modeList_)
        setCaptionPanelTitle();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    restoreDestination();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (blocker_->busy() || !heldControls_.isEmpty()) {
        event->ignore();
        return;
    }
    program::ExitState state;
    state.sendMode = sendMode();
    state.memory = &captionContent_->memory();
    state.staticOptions = captionContent_->staticOptions();
    // Never opened, the panel is built now from what was stored, so the
    // files are written as they always are.
    state.pictureParams = staticLogoPanel().params();
    state.pictureText = staticLogoPanel().logoText();
    program::SaveOnExit(settings_, state);
    // Every window of the program goes with it.
    secondary_->hide();
    progress_->hide();
    QWidget::closeEvent(event);
}

} // namespace shell
