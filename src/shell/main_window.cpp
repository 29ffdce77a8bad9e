#include "shell/main_window.h"

#include "captions/boot_scroll_panel.h"
#include "captions/caption_panel.h"
#include "captions/panel_host.h"
#include "captions/scroll_parameters_panel.h"
#include "captions/send_mode.h"
#include "link/device_link.h"
#include "link/link_choices.h"
#include "link/port_names.h"
#include "platform/dialogs.h"
#include "platform/text_files.h"
#include "shell/parameter_files.h"
#include "shell/settings_store.h"
#include "shell/shutdown.h"
#include "shell/status_overlay.h"
#include "shell/twips.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>

namespace shell {

namespace {
const QString kSendModeCaption = QStringLiteral("当前发送模式 → ");
// Frame4 holds the caption panel; the panels shown in its place are laid
// out relative to the caption editor's top.
constexpr int kCaptionFrameLeft = 60;
constexpr int kCaptionFrameTop = 1020;
constexpr int kCaptionEditorTop = 300;   // inside the caption panel
} // namespace

QSize MainWindow::fixedClientSize()
{
    // The outer size is 9600 x 7700 twips; the frame and title bar of a
    // single-border window take about 120 x 510 of it.
    return QSize(twips(9600 - 120), twips(7700 - 510));
}

MainWindow::MainWindow(devlink::DeviceLink &link, platform::Clock &clock, platform::Dialogs &dialogs,
                       const SettingsStore &settings, QString programFolder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      link_(link), settings_(settings), programFolder_(std::move(programFolder))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kDefaultTitle);
    setFixedSize(fixedClientSize());

    blocker_ = new InputBlocker(this);
    buildTopRow();
    buildLinkStatus();
    buildCaptionPanel();
    buildDestination();
    overlay_ = new StatusOverlay(clock, this);
    context_ = std::make_unique<OperationContext>(
        OperationContext{link_, clock, dialogs, settings_, *overlay_});
    buildPanels();
    buildOffEdgeButtons();
    overlay_->raise();

    link_.setOnInvalidPort([this] { resetPortListToClosed(); });
    updateLinkStatus();
}

MainWindow::~MainWindow()
{
    link_.setOnInvalidPort({});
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
    connect(findChild<QPushButton *>(QStringLiteral("Command8")), &QPushButton::clicked, this,
            &MainWindow::openModeList);

    portList_ = new QComboBox(this);
    portList_->setObjectName(QStringLiteral("Combo1"));
    portList_->addItems(devlink::PortListItems());
    portList_->setToolTip(QStringLiteral("选择或关闭串口"));
    portList_->setEnabled(false);
    portList_->hide();
    connect(portList_, &QComboBox::activated, this, &MainWindow::choosePort);
    // Which system port each COM entry stands for.
    connect(portList_, &QComboBox::highlighted, this, [this](int index) {
        if (index <= 0)
            return;
        const QString name =
            devlink::ResolveSystemPort(index, settings_.folder());
        portList_->setItemData(index, name.isEmpty() ? QStringLiteral("（未找到对应的系统串口）") : name,
                               Qt::ToolTipRole);
    });

    baudList_ = new QComboBox(this);
    baudList_->setObjectName(QStringLiteral("Combo2"));
    baudList_->addItems(devlink::BaudListItems());
    baudList_->setCurrentIndex(7);
    baudList_->setEnabled(false);
    baudList_->hide();
    connect(baudList_, &QComboBox::activated, this, &MainWindow::chooseBaud);
}

void MainWindow::buildLinkStatus()
{
    auto *frame = new QGroupBox(this);
    linkStatusFrame_ = frame;
    frame->setObjectName(QStringLiteral("Frame9"));
    frame->setGeometry(twipsRect(7380, 4960, 2040, 1100));
    linkStatus_ = new QLabel(frame);
    linkStatus_->setObjectName(QStringLiteral("Label25"));
    linkStatus_->setGeometry(twipsRect(60, 60, 1920, 980));
    linkStatus_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void MainWindow::buildCaptionPanel()
{
    captionPanel_ = new QGroupBox(kSendModeCaption + captions::SendModeItems().at(0), this);
    captionPanel_->setObjectName(QStringLiteral("Frame4"));
    captionPanel_->setGeometry(twipsRect(kCaptionFrameLeft, kCaptionFrameTop, 9360, 3260));
    captionPanel_->installEventFilter(this);

    // The address book and the other-functions panel stand under the caption
    // panel; their contents arrive with their own features.
    addressBookFrame_ = new QGroupBox(QStringLiteral("设备地址队列"), this);
    addressBookFrame_->setObjectName(QStringLiteral("Frame13"));
    addressBookFrame_->setGeometry(twipsRect(kCaptionFrameLeft, 4880, 7200, 2240));
    otherFunctions_ = new QGroupBox(QStringLiteral("其它"), this);
    otherFunctions_->setObjectName(QStringLiteral("Frame1"));
    otherFunctions_->hide();
    otherFunctions_->installEventFilter(this);

    modeList_ = new QComboBox(this);
    modeList_->setObjectName(QStringLiteral("Combo8"));
    modeList_->addItems(captions::SendModeItems());
    modeList_->hide();
    connect(modeList_, &QComboBox::activated, this, &MainWindow::chooseSendMode);
}

void MainWindow::buildPanels()
{
    captions::PanelHost host;
    host.destination = [this] { return resolveDestination(); };
    host.portListClosed = [this] { return portList_->currentIndex() <= 0; };
    host.setBusy = [this](bool busy) { busy ? blocker_->enter() : blocker_->leave(); };

    captionContent_ = new captions::CaptionPanel(*context_, host, captionPanel_);
    captionContent_->move(0, 0);
    for (const char *name : {"Command25_0", "Command25_1"}) {
        if (auto *button = captionContent_->findChild<QWidget *>(QString::fromLatin1(name)))
            button->installEventFilter(this);
    }

    scrollPanel_ = new captions::ScrollParametersPanel(*context_, host, this);
    scrollPanel_->hide();
    scrollPanel_->setOnBack([this] {
        scrollPanel_->hide();
        QApplication::processEvents();
        sendModeChanged();
    });

    bootPanel_ = new captions::BootScrollPanel(*context_, host, this);
    bootPanel_->hide();

    // The panels whose buttons lie beyond the window's edge, reachable with
    // the mouse too.
    captionContent_->addContextAction(QStringLiteral("滚动参数设置"), [this] { openScrollParameters(); });
    captionContent_->addContextAction(QStringLiteral("编辑开机滚动信息"), [this] { openBootScrollEditor(); });
}

void MainWindow::buildOffEdgeButtons()
{
    // These keep their places right of the window's edge: the keyboard's
    // focus order reaches them (Tab, then Space).
    struct Button {
        const char *name;
        QString caption;
        int left;
    };
    const Button buttons[] = {
        {"Command43", QStringLiteral("编辑开机滚动信息"), 11040},
        {"Command32", QStringLiteral("字幕发送界面"), 12360},
    };
    for (const Button &b : buttons) {
        auto *button = new QPushButton(b.caption, this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setGeometry(twipsRect(b.left, 1500, 1300, 400));
    }
    connect(findChild<QPushButton *>(QStringLiteral("Command43")), &QPushButton::clicked, this,
            &MainWindow::openBootScrollEditor);
    // Back to the caption panel of the current mode.
    connect(findChild<QPushButton *>(QStringLiteral("Command32")), &QPushButton::clicked, this,
            &MainWindow::sendModeChanged);
}

void MainWindow::buildDestination()
{
    destinationFrame_ = new QGroupBox(this);
    destinationFrame_->setObjectName(QStringLiteral("Frame2"));
    // A strip across the caption panel's top edge, right of its caption.
    destinationFrame_->setGeometry(twipsRect(3900, 785, 5520, 420));
    destinationFrame_->setFlat(true);
    destinationGroup_ = new QButtonGroup(this);
    const QString captions[] = {QStringLiteral("按广播"), QStringLiteral("按指定地址"),
                                QStringLiteral("按地址队列")};
    for (int i = 0; i < 3; ++i) {
        auto *option = new QRadioButton(captions[i], destinationFrame_);
        option->setObjectName(QStringLiteral("Option2_%1").arg(i));
        option->setGeometry(twipsRect(60 + i * 1300, 60, 1300, 300));
        option->setEnabled(false);   // usable after the first restore
        destinationGroup_->addButton(option, i);
    }
    destinationGroup_->button(0)->setChecked(true);
    connect(destinationGroup_, &QButtonGroup::idClicked, this, &MainWindow::chooseDestination);

    auto *label = new QLabel(QStringLiteral("地址"), destinationFrame_);
    label->setGeometry(twipsRect(4000, 60, 500, 300));
    addressBox_ = new QLineEdit(QStringLiteral("0"), destinationFrame_);
    addressBox_->setObjectName(QStringLiteral("Text1"));
    addressBox_->setAlignment(Qt::AlignCenter);
    addressBox_->setGeometry(twipsRect(4500, 40, 900, 330));
    connect(addressBox_, &QLineEdit::textChanged, this, &MainWindow::onAddressTextChanged);
}

void MainWindow::updateLinkStatus()
{
    const int port = portList_->currentIndex();
    const QString portItem = port >= 0 ? portList_->itemText(port) : devlink::kPortClosedItem;
    linkStatus_->setText(fromCrLf(devlink::LinkStatusText(portItem, baudList_->currentText())));
    if (port > 0) {
        const QString system = devlink::ResolveSystemPort(port, settings_.folder());
        linkStatus_->setToolTip(system.isEmpty() ? QString()
                                                 : QStringLiteral("%1 → %2").arg(portItem, system));
    } else {
        linkStatus_->setToolTip(QString());
    }
}

void MainWindow::openPortList()
{
    if (blocker_->busy())
        return;
    portList_->setEnabled(true);
    const QRect b = portButton_->geometry();
    portList_->setGeometry(b.left(), b.top() + twips(160), b.width(), portList_->sizeHint().height());
    portList_->show();
    portList_->raise();
    portList_->showPopup();
}

void MainWindow::choosePort(int index)
{
    BusyGuard busy(*blocker_);
    if (portList_->currentIndex() != index)
        portList_->setCurrentIndex(index);
    const auto result = devlink::ChoosePort(*context_, index, startingUp_);
    updateLinkStatus();
    if (result.hidePortList)
        portList_->hide();
}

void MainWindow::resetPortListToClosed()
{
    portList_->setCurrentIndex(0);
    devlink::ChoosePort(*context_, 0, startingUp_);
    updateLinkStatus();
}

void MainWindow::openBaudList(const QPoint &at)
{
    baudList_->setEnabled(true);
    baudList_->move(at);
    baudList_->show();
    baudList_->raise();
    baudList_->showPopup();
}

void MainWindow::chooseBaud(int index)
{
    BusyGuard busy(*blocker_);
    if (baudList_->currentIndex() != index)
        baudList_->setCurrentIndex(index);
    updateLinkStatus();
    const auto result = devlink::ChooseBaud(*context_, index, startingUp_);
    if (result.closeBaudList) {
        baudList_->hide();
        baudList_->setEnabled(false);
    }
}

void MainWindow::chooseDestination(int option)
{
    settings_.ensureFolder();
    settings_.WriteSetting(kDestinationKey, QString::number(option));
}

devlink::DestinationOption MainWindow::destinationOption() const
{
    const int id = destinationGroup_->checkedId();
    return id == 1 ? devlink::DestinationOption::OneAddress
         : id == 2 ? devlink::DestinationOption::Queue
                   : devlink::DestinationOption::Broadcast;
}

std::optional<devlink::Destination> MainWindow::resolveDestination()
{
    const auto result = devlink::ResolveDestination(destinationOption(), addressBox_->text(), queueEntries_);
    if (!result.destination)
        context_->dialogs.message(result.title, result.message, platform::MessageIcon::Error);
    return result.destination;
}

void MainWindow::restoreDestination()
{
    for (auto *b : destinationGroup_->buttons())
        b->setEnabled(false);
    int option = 0;
    if (const auto line = settings_.readFirstLine(kDestinationKey + QStringLiteral(".txt"))) {
        if (const auto v = settingNumber(*line); v && *v >= 0 && *v < 3)
            option = *v;
        else
            option = destinationGroup_->checkedId();
    }
    destinationGroup_->button(option)->setChecked(true);
    for (auto *b : destinationGroup_->buttons())
        b->setEnabled(true);
}

void MainWindow::onAddressTextChanged(const QString &text)
{
    if (checkingAddress_)
        return;
    const auto message = devlink::CheckAddressText(text);
    if (!message)
        return;
    checkingAddress_ = true;
    context_->dialogs.message(devlink::kErrorTitle, *message, platform::MessageIcon::Error);
    addressBox_->setText(QStringLiteral("0"));
    checkingAddress_ = false;
}

void MainWindow::startUp()
{
    startingUp_ = true;
    setWindowTitle(kDefaultTitle);
    if (const auto title = platform::readFirstLine(programFolder_, kTitleFile))
        setWindowTitle(*title);
    addressBox_->setText(QStringLiteral("0"));
    const auto restore = devlink::ConfigureLinkAtStartup(*context_);
    modelIndex_ = LoadModelChoice(settings_).index;
    portList_->setCurrentIndex(restore.portIndex);
    baudList_->setCurrentIndex(restore.baudIndex);
    updateLinkStatus();
    restoreDestination();

    // The scroll-large text: the stored one, or the welcome sentence.
    QString scrollText = settings_.ReadSetting(captions::CaptionMemory::settingsKey(0));
    if (scrollText.isEmpty())
        scrollText = kDefaultScrollText;
    captionContent_->setEditorText(scrollText);
    captionContent_->memory().setText(captions::ScrollLarge, scrollText);
    modeList_->setCurrentIndex(captions::ScrollLarge);
    layoutPass();
    if (const int mode = LastSendMode(settings_); mode != captions::ScrollLarge)
        chooseSendMode(mode);

    show();
    startingUp_ = false;
    BusyGuard busy(*blocker_);
    devlink::TestPortAtStartup(*context_, portList_->currentIndex());
}

int MainWindow::sendMode() const
{
    return qMax(0, modeList_->currentIndex());
}

void MainWindow::openModeList()
{
    auto *button = findChild<QPushButton *>(QStringLiteral("Command8"));
    const QRect b = button->geometry();
    modeList_->setGeometry(b.left(), b.top() + b.height() - twips(280), b.width(),
                           modeList_->sizeHint().height());
    modeList_->show();
    modeList_->raise();
    modeList_->showPopup();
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
    captionPanel_->setTitle(kSendModeCaption + modeList_->itemText(sendMode()));
}

void MainWindow::sendModeChanged()
{
    const int mode = sendMode();
    currentPanel_ = CaptionPanelInFront;
    scrollPanel_->hide();
    bootPanel_->hide();
    findChild<QPushButton *>(QStringLiteral("Command43"))->setEnabled(true);
    captionPanel_->show();
    overlay_->HidePrompt();
    if (captions::IsScrollMode(mode)) {
        captionContent_->applyScrollLayout(mode);
    } else {
        captionContent_->applyStaticLayout(mode);
        // The static text parameters of the last run win over the mode's record.
        const auto options = captionContent_->staticOptions();
        captionContent_->setStaticOptions(WithStaticTextParams(
            options, ReadStaticTextParams(settings_, StaticTextParamsOf(options))));
    }
    setCaptionPanelTitle();
}

void MainWindow::layoutPass()
{
    // The address book under the caption panel, the other functions under it.
    const QRect caption = captionPanel_->geometry();
    QRect book = addressBookFrame_->geometry();
    book.moveTop(caption.bottom() + 1 + twips(600));
    addressBookFrame_->setGeometry(book);
    otherFunctions_->setGeometry(0, book.bottom() + 1 + twips(400), width(), twips(2400));
    sendModeChanged();
}

QRect MainWindow::panelPlaceBelowEditor(int heightTwips) const
{
    const QPoint editorTop = captionPanel_->geometry().topLeft() + QPoint(0, twips(kCaptionEditorTop));
    return QRect(editorTop.x() + twips(120), editorTop.y() + twips(900), twips(9255), twips(heightTwips));
}

void MainWindow::openScrollParameters()
{
    if (blocker_->busy())
        return;
    currentPanel_ = ScrollParametersInFront;
    findChild<QPushButton *>(QStringLiteral("Command43"))->setEnabled(true);
    scrollPanel_->open();
    captionPanel_->hide();
    bootPanel_->hide();
    scrollPanel_->setGeometry(panelPlaceBelowEditor(2430));
    scrollPanel_->show();
    scrollPanel_->raise();
    overlay_->raise();
}

void MainWindow::openBootScrollEditor()
{
    if (blocker_->busy())
        return;
    currentPanel_ = BootScrollInFront;
    scrollPanel_->hide();
    findChild<QPushButton *>(QStringLiteral("Command43"))->setEnabled(false);
    overlay_->HidePrompt();
    captionPanel_->hide();
    bootPanel_->setGeometry(panelPlaceBelowEditor(2630));
    bootPanel_->show();
    bootPanel_->raise();
    overlay_->raise();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter) {
        if (watched == otherFunctions_) {
            // The pointer over the other functions closes the port and baud lists.
            portList_->hide();
            baudList_->hide();
        } else if (modeList_->isVisible()) {
            // Over the caption panel or a send button it closes the mode list.
            modeList_->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!isMinimized() && !isMaximized() && size() != fixedClientSize())
        resize(fixedClientSize());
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
    if (blocker_->busy()) {
        event->ignore();
        return;
    }
    SaveOnExit(settings_, sendMode(), captionContent_->memory(), captionContent_->staticOptions());
    QWidget::closeEvent(event);
}

} // namespace shell
