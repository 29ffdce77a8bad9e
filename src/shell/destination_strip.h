#pragma once
// Where a send goes (Frame2): "按广播", "按指定地址" with the address box
// (Text1), "按地址队列" with the ticked entries of the address book. It gives
// the choice as a value; the operation resolves it when it sends.

#include "link/destination.h"

#include <QGroupBox>
#include <functional>

class QButtonGroup;
class QLineEdit;

namespace platform {
class Dialogs;
}
namespace settings {
class SettingsStore;
}

namespace shell {

inline const QString kDestinationKey = QStringLiteral("Gb_Dl_Dz");

class DestinationStrip : public QGroupBox {
public:
    DestinationStrip(const settings::SettingsStore &settings, platform::Dialogs &dialogs,
                     QWidget *parent);

    devlink::DestinationChoice choice() const;
    devlink::DestinationOption option() const;
    // Where the queue's entries come from: the address book, in its order.
    void setQueueSource(std::function<QList<devlink::QueueEntry>()> source) { source_ = std::move(source); }
    // Chooses an option as a program step: shown, not stored.
    void setOption(devlink::DestinationOption option);

    // The operator's choice, kept in Gb_Dl_Dz.txt.
    void choose(int option);
    // The stored choice comes back (the options are disabled meanwhile).
    void restore();
    QLineEdit &addressBox() { return *addressBox_; }

private:
    void onAddressTextChanged(const QString &text);

    const settings::SettingsStore &settings_;
    platform::Dialogs &dialogs_;
    QButtonGroup *options_ = nullptr;
    QLineEdit *addressBox_ = nullptr;   // Text1
    std::function<QList<devlink::QueueEntry>()> source_;
    bool checkingAddress_ = false;
};

} // namespace shell
