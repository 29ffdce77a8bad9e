#pragma once
// The virtual device's window: the PAL frame it overlays, and beside it the
// device state, the filled picture-text slots (the chosen one's cells shown
// dot for dot under the frame) and a readable log of the frames received and
// answers sent.

#include "sim/device_bus.h"

#include <QByteArray>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTimer;

namespace sim {

class SimDriver;

class ScreenView : public QWidget {
    Q_OBJECT
public:
    explicit ScreenView(QWidget *parent = nullptr);
    void show(const QImage &frame);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage frame_;
};

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(SimDriver &driver, QWidget *parent = nullptr);

    // Repaints the frame and the state now (the timers do it while running).
    void refresh();
    void addLogLine(const QString &line);

private:
    void onLineEvent(const LineEvent &event);
    void onReply(quint8 from, const QByteArray &bytes);
    int shownDevice() const;
    void refreshSlots(const DeviceState &state);
    void showChosenSlot();

    SimDriver &driver_;
    ScreenView *screen_;
    QComboBox *deviceChoice_;
    QLabel *endpoints_;
    QPlainTextEdit *state_;
    QListWidget *slots_;          // one row per filled slot; data: size * 30 + slot
    QLabel *slotImage_;
    int slotShownKey_ = -1;       // what slotImage_ shows
    QByteArray slotShownCells_;
    QPlainTextEdit *log_;
    QTimer *frameTimer_;
};

} // namespace sim
