#pragma once
// The address book frame (Frame13): the list of devices with their ticks,
// the address and description boxes, add, change, delete on a right-button
// release over the list, help and the scan button.

#include "devices/address_book.h"
#include "link/destination.h"

#include <QGroupBox>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace platform {
class Dialogs;
}
namespace settings {
class SettingsStore;
}

namespace devices {

class AddressBookPanel : public QGroupBox {
public:
    // data.txt lives in programFolder, Lv1Checked.TXT in the settings folder.
    AddressBookPanel(platform::Dialogs &dialogs, const settings::SettingsStore &settings,
                     QString programFolder, QWidget *parent = nullptr);

    // 7200 x 2240 twips; the main window places the frame.
    static QSize designSize();

    // Reads the two files at start-up. Tells the operator itself, in one
    // message, about entries it had to leave out (and saves the book without
    // them, so the tick file keeps matching) or a data file it cannot read.
    // Returns the number of entries left out.
    int load();

    const AddressBook &book() const { return book_; }
    QList<devlink::QueueEntry> queueEntries() const { return QueueEntries(book_); }
    // The selected row, -1 for none.
    int selectedRow() const;

    // -1 when another entry has the address (the operator has been told and
    // that entry is now selected), 0 otherwise. Mode 0 adds, mode -1 changes.
    int PD_ADD(const QString &address, int mode);

    // "添加" (Command19), "修改" (Command22), and the delete that a
    // right-button release over the list asks about.
    void addEntry();
    void changeEntry();
    void deleteSelected();

    // "扫描连接的设备" (Command28) and "帮助" (Command23).
    void setOnScan(std::function<void()> onScan) { onScan_ = std::move(onScan); }
    void setOnHelp(std::function<void()> onHelp) { onHelp_ = std::move(onHelp); }

    // Model L has no room for the description on the device.
    void setModelAllowsNote(bool allows);

private:
    void showBook();
    void select(int row);
    void showSelected();
    void applyEdit(const EditResult &result);
    void setBoxes(const EditBoxes &boxes);
    EditBoxes boxes() const;
    void checkAddressBox();
    void tickChanged(int row, bool ticked);
    QStringList saveFailures(bool data, bool ticks) const;
    void tellFailures(const QStringList &failures);

    platform::Dialogs &dialogs_;
    const settings::SettingsStore &settings_;
    QString programFolder_;
    AddressBook book_;
    bool filling_ = false;

    QTreeWidget *list_ = nullptr;        // ListView1
    QLineEdit *addressBox_ = nullptr;    // Text8_0
    QLineEdit *noteBox_ = nullptr;       // Text8_1
    QLabel *noteLabel_ = nullptr;
    std::function<void()> onScan_;
    std::function<void()> onHelp_;
};

// The description box's hint while it is empty; never stored.
inline const QString kDescriptionHint = QStringLiteral("例如：一号楼大厅东侧电视墙");

} // namespace devices
