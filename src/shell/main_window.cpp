#include "shell/main_window.h"

#include "link/device_link.h"
#include "link/link_choices.h"
#include "link/port_names.h"
#include "platform/dialogs.h"
#include "platform/text_files.h"
#include "shell/settings_store.h"
#include "shell/status_overlay.h"
#include "shell/twips.h"

#include <QAbstractItemView>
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
const QString kScrollLargeItem = QStringLiteral("滚动—大号字");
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
    frame->setObjectName(QStringLiteral("Frame9"));
    frame->setFlat(true);
    frame->setGeometry(twipsRect(7320, 4700, 2040, 1100));
    linkStatus_ = new QLabel(frame);
    linkStatus_->setObjectName(QStringLiteral("Label25"));
    linkStatus_->setGeometry(twipsRect(60, 60, 1920, 980));
    linkStatus_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void MainWindow::buildCaptionPanel()
{
    captionPanel_ = new QGroupBox(kSendModeCaption + kScrollLargeItem, this);
    captionPanel_->setObjectName(QStringLiteral("Frame4"));
    captionPanel_->setGeometry(twipsRect(120, 1020, 9240, 3000));
}

void MainWindow::buildDestination()
{
    destinationFrame_ = new QGroupBox(this);
    destinationFrame_->setObjectName(QStringLiteral("Frame2"));
    destinationFrame_->setGeometry(twipsRect(7320, 785, 2040, 1500));
    destinationGroup_ = new QButtonGroup(this);
    const QString captions[] = {QStringLiteral("按广播"), QStringLiteral("按指定地址"),
                                QStringLiteral("按地址队列")};
    for (int i = 0; i < 3; ++i) {
        auto *option = new QRadioButton(captions[i], destinationFrame_);
        option->setObjectName(QStringLiteral("Option2_%1").arg(i));
        option->setGeometry(twipsRect(100, 100 + i * 300, 1300, 300));
        option->setEnabled(false);   // usable after the first restore
        destinationGroup_->addButton(option, i);
    }
    destinationGroup_->button(0)->setChecked(true);
    connect(destinationGroup_, &QButtonGroup::idClicked, this, &MainWindow::chooseDestination);

    auto *label = new QLabel(QStringLiteral("地址"), destinationFrame_);
    label->setGeometry(twipsRect(100, 1040, 500, 300));
    addressBox_ = new QLineEdit(QStringLiteral("0"), destinationFrame_);
    addressBox_->setObjectName(QStringLiteral("Text1"));
    addressBox_->setAlignment(Qt::AlignCenter);
    addressBox_->setGeometry(twipsRect(640, 1020, 900, 330));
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
    portList_->setCurrentIndex(restore.portIndex);
    baudList_->setCurrentIndex(restore.baudIndex);
    updateLinkStatus();
    restoreDestination();
    show();
    startingUp_ = false;
    BusyGuard busy(*blocker_);
    devlink::TestPortAtStartup(*context_, portList_->currentIndex());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!isMinimized() && !isMaximized() && size() != fixedClientSize())
        resize(fixedClientSize());
    restoreDestination();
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
    QWidget::closeEvent(event);
}

} // namespace shell
