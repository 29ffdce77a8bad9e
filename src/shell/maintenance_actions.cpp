// The maintenance the other-functions menu and the keyboard-only buttons
// reach: readbacks, the factory reset and address entry in the secondary
// window, the font library download, and the help topics.

#include "shell/main_window.h"

#include "captions/send_mode.h"
#include "captions/widgets/caption_panel.h"
#include "devices/caption_info.h"
#include "devices/font_library.h"
#include "devices/readback.h"
#include "devices/widgets/address_book_panel.h"
#include "devices/widgets/address_entry_view.h"
#include "devices/widgets/factory_reset_view.h"
#include "devices/widgets/help_viewer.h"
#include "devices/widgets/other_functions_menu.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "platform/program_paths.h"
#include "shell/destination_strip.h"
#include "shell/link_bar.h"
#include "widgets/input_blocker.h"
#include "widgets/off_edge_button.h"
#include "widgets/popup_list.h"
#include "widgets/progress_window.h"
#include "widgets/secondary_window.h"
#include "widgets/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shell {

using widgets::twipsRect;

namespace {

// The box takes its height before its width while the window takes its width first, so keep this
// argument order when the request gains a field.
void Show(widgets::SecondaryWindow &window, const devices::TextWindowRequest &r)
{
    window.ShowTextWindow(r.title, r.text, r.boxHeight, r.boxWidth, r.windowWidth, r.windowHeight);
}

} // namespace

// Both views are built on the first call that needs either one, which keeps window start-up free
// of them. The accessors below go through here each time.
void MainWindow::buildMaintenanceViews()
{
    // One pointer stands for both views, so both have to be built in the same call; a view moved
    // out of here needs its own test.
    if (factoryReset_)
        return;
    factoryReset_ = new devices::FactoryResetView(*context_, maintenanceHost_, secondary_);
    factoryReset_->hide();
    factoryReset_->setOnClose([this] { secondary_->close(); });
    // The second argument is ignored: only the ready-made status text reaches the link bar.
    factoryReset_->setOnBaudChanged([this](const QString &statusText, int) {
        linkBar_->status().setText(statusText);
    });
    addressEntry_ = new devices::AddressEntryView(*context_, maintenanceHost_, secondary_);
    addressEntry_->hide();
    addressEntry_->setOnClose([this] { secondary_->close(); });
    // The address box feeds the caption and glyph readbacks below, so a newly written address is
    // the one they use next.
    addressEntry_->setOnAddressWritten([this](const QString &text) {
        destination_->addressBox().setText(text);
    });
}

devices::FactoryResetView &MainWindow::factoryResetView()
{
    buildMaintenanceViews();
    return *factoryReset_;
}

devices::AddressEntryView &MainWindow::addressEntryView()
{
    buildMaintenanceViews();
    return *addressEntry_;
}

// Fills the host callbacks and wires the buttons. The callbacks look up the destination and the
// port state at each call, so a view sees the current choice and not the one at construction. The
// address book and the button named Command4 have to exist before this runs.
void MainWindow::buildMaintenance()
{
    maintenanceHost_.destination = [this] { return destination_->choice(); };
    maintenanceHost_.portListClosed = [this] { return linkBar_->portClosed(); };
    // The views share the blocker that the readbacks and font steps test before they start.
    maintenanceHost_.setBusy = [this](bool busy) { busy ? blocker_->enter() : blocker_->leave(); };

    // The two steps of the font library, reachable through the focus order.
    auto *erase = new widgets::OffEdgeButton(QStringLiteral("下载字库"), twipsRect(11280, 2100, 1300, 400), this);
    // Both buttons carry the same caption, so the object name, tool tip and accessible name are
    // what tells the two steps apart.
    erase->setObjectName(QStringLiteral("Command20"));
    erase->setToolTip(QStringLiteral("第一步：擦除设备中的字库"));
    erase->setAccessibleName(devices::kEraseButtonName);
    connect(erase, &QPushButton::clicked, this, &MainWindow::eraseFontLibrary);
    auto *blocks = new widgets::OffEdgeButton(QStringLiteral("下载字库"), twipsRect(10920, 2600, 1300, 400), this);
    blocks->setObjectName(QStringLiteral("Command18"));
    blocks->setToolTip(QStringLiteral("第二步：把字库文件分51块下载到设备"));
    blocks->setAccessibleName(devices::kBlocksButtonName);
    connect(blocks, &QPushButton::clicked, this, &MainWindow::downloadFontBlocks);

    addressBook_->setOnHelp([this] { devices::ShowAddressBookHelp(*secondary_, platform::helpFolder()); });
    // The button is looked up by object name; under another name the lookup gives null and no
    // connection is made.
    connect(findChild<QPushButton *>(QStringLiteral("Command4")), &QPushButton::clicked, this,
            &MainWindow::showHelp);
}

void MainWindow::showHelp()
{
    // Read once, so the mode number and the mode's item handed to the help agree.
    const int mode = sendMode();
    devices::ShowMainHelp(*secondary_, platform::helpFolder(), panels_->current(), mode,
                          captions::SendModeItems().value(mode));
}

void MainWindow::writeDeviceAddress()
{
    // This call has to come first: it builds the view if needed, and the next line uses the member
    // pointer directly.
    addressEntryView().open();
    // Sizes are in twips, 15 to a pixel at 96 dpi: 4455 + 360 = 4815 is 321 pixels. The frame's
    // height is added to the height only.
    secondary_->ShowView(addressEntry_, QStringLiteral("修改设备地址"), QPoint(120, 120), 4455 + 360,
                         2895 + 240 + widgets::SecondaryWindow::frameTwips().height());
}

void MainWindow::factoryReset()
{
    // Building comes before showing here too, as factoryReset_ is null until the first call.
    factoryResetView().open();
    secondary_->ShowView(factoryReset_, QStringLiteral("恢复出厂"), QPoint(120, 120), 4455 + 360,
                         2895 + 240 + widgets::SecondaryWindow::frameTwips().height());
}

void MainWindow::readParameters()
{
    // Tested before the guard is taken, so a second request during a running one returns without
    // touching the blocker or the progress window.
    if (blocker_->busy())
        return;
    widgets::BusyGuard busy(*blocker_);
    bool begun = false;
    // The callback holds a reference to the local begun, so it may only be called while the
    // readback is running.
    const devices::ReadbackResult result = devices::ParameterReadback(
        *context_, linkBar_->portClosed(), [this, &begun](int channel, int baudIndex) {
            // The progress window opens at the first report. A readback that ends before reporting
            // never shows it, and begun then also skips the finish below.
            if (!begun) {
                progress_->begin(otherFunctions_->lastOperation().text().trimmed(),
                                 devices::kStopReadbackText);
                begun = true;
            }
            progress_->setText(devices::ReadbackProgressText(channel, baudIndex));
            // False asks the readback to stop; it takes effect only when the next report is made.
            return !progress_->stopRequested();
        });
    if (begun)
        progress_->finish();
    // A missing value leaves the box, and below it the status line, as it was.
    if (result.addressBoxText)
        destination_->addressBox().setText(*result.addressBoxText);
    if (result.statusText)
        linkBar_->status().setText(*result.statusText);
}

void MainWindow::readCaptionInfo()
{
    if (blocker_->busy())
        return;
    widgets::BusyGuard busy(*blocker_);
    // The address goes over as typed, without the range check that the glyph readback makes
    // itself.
    const devices::CaptionInfoResult result =
        devices::ReadCaptionInfo(*context_, destination_->addressBox().text());
    // There are three outcomes: new text is shown, the window is hidden, or neither flag is set
    // and whatever it shows stays.
    if (result.shown)
        Show(*secondary_, result.window);
    else if (result.hideWindow)
        secondary_->hide();
}

void MainWindow::readStaticGlyph()
{
    if (blocker_->busy())
        return;
    const auto address = platform::WholeInt(destination_->addressBox().text());
    // The address is cast to one byte below, where 256 would turn into 0, so the range is checked
    // first. The message appears before the blocker is taken.
    if (!address || *address < 0 || *address > 255) {
        context_->dialogs.message(QString(), devices::kNoAddressText, platform::MessageIcon::Error);
        return;
    }
    widgets::BusyGuard busy(*blocker_);
    const QString text = devices::Get_JzZm(*context_, quint8(*address));
    // An empty answer leaves the secondary window alone.
    if (!text.isEmpty())
        Show(*secondary_, devices::StaticGlyphWindow(text));
}

void MainWindow::eraseFontLibrary()
{
    if (blocker_->busy())
        return;
    widgets::BusyGuard busy(*blocker_);
    bool begun = false;
    const devices::FontResult result =
        devices::EraseFontLibrary(*context_, [this, &begun](const devices::FontProgressState &state) {
            // Opened on the first report, as in readParameters, so an erase that ends before any
            // progress shows no window.
            if (!begun) {
                progress_->begin(devices::kFontProgressTitle, devices::kStopEraseText);
                begun = true;
            }
            progress_->setText(state.text);
            return !progress_->stopRequested();
        });
    if (begun)
        progress_->finish();
    // The path goes into the caption editor whenever one was chosen, whatever else the result
    // says; with no path the operator's text stays.
    if (!result.chosenPath.isEmpty())
        captionContent_->setEditorText(result.chosenPath);
}

void MainWindow::downloadFontBlocks()
{
    if (blocker_->busy())
        return;
    widgets::BusyGuard busy(*blocker_);
    bool begun = false;
    const devices::FontResult result =
        devices::DownloadFontBlocks(*context_, [this, &begun](const devices::FontProgressState &state) {
            // Same handling as the erase step, but with the stop text of the block download.
            if (!begun) {
                progress_->begin(devices::kFontProgressTitle, devices::kStopFontText);
                begun = true;
            }
            progress_->setText(state.text);
            return !progress_->stopRequested();
        });
    if (begun)
        progress_->finish();
    if (!result.chosenPath.isEmpty())
        captionContent_->setEditorText(result.chosenPath);
}

} // namespace shell
