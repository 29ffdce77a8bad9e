#pragma once
// A small window beside the main window while a long operation runs: a
// line (or a few) saying where it is and a button to stop it. The operation asks
// stopRequested() between its steps; its pauses let the button be pressed.
// It is a window of its own, so the main window's input blocker lets it be.

#include <QWidget>

class QLabel;
class QPushButton;

namespace widgets {

class ProgressWindow : public QWidget {
public:
    explicit ProgressWindow(QWidget *owner);

    // Shows the window centred on its owner, with the button's caption,
    // and forgets an earlier stop. Without a caption there is no button:
    // what is under way cannot be stopped halfway.
    void begin(const QString &title, const QString &buttonText);
    // Lines split by \n, long ones wrapped; the window grows to show them all.
    void setText(const QString &text);
    QString text() const;
    bool stopRequested() const { return stopRequested_; }
    // What the button does; closing the window asks the same.
    void requestStop();
    void finish();

    QPushButton *stopButton() const { return button_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fitText();

    QLabel *label_;
    QPushButton *button_;
    bool stopRequested_ = false;
};

} // namespace widgets
