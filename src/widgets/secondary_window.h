#pragma once
// `Form2`: the second window of the program. At start-up it is the splash;
// later it shows reports, readbacks and help in its text box `RichTextBox1`.
// It belongs to the main window and never blocks it; whoever disables the
// main window while it is shown learns through onClosed when to enable it.

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>

class QPlainTextEdit;

namespace widgets {

class PreparedLabel;

class SecondaryWindow : public QWidget {
public:
    // A tool window of its owner (which may be null in tests).
    explicit SecondaryWindow(QWidget *owner);

    // The text view: title, the text box sized to boxHeight x boxWidth at its
    // place near the top left, the window windowWidth x windowHeight (outside,
    // with its frame), the text set (CR LF ends lines). All sizes in twips.
    // Shows the window and returns at once.
    void ShowTextWindow(const QString &title, const QString &text, int boxHeightTwips,
                        int boxWidthTwips, int windowWidthTwips, int windowHeightTwips);
    // A view of its own in place of the text box and the splash lines (the
    // factory-reset options, the address entry): the view is made a child of
    // the window at the given place, the window sized to hold it. Another
    // view or the text view hides it again. Shows the window, returns at once.
    void ShowView(QWidget *view, const QString &title, const QPoint &placeTwips, int windowWidthTwips,
                  int windowHeightTwips);
    QWidget *currentView() const { return view_; }
    // Puts the window's top left corner (its frame) at a screen position.
    void placeAt(const QPoint &topLeft);
    // Where the scan's report goes: left at the owner's left plus a third of
    // its width, top at its top plus half its height (frame geometry).
    static QPoint reportPlace(const QRect &ownerFrame);

    // The splash: welcome line and loading line, centred on the owner.
    void showSplash();
    void hideSplash();
    bool splashShown() const;

    // Called when the operator closes the window (not when a caller hides it).
    void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

    QPlainTextEdit *textBox() const { return textBox_; }

    // The frame and title bar take this much of the outer size in twips.
    static QSize frameTwips() { return QSize(120, 510); }
    // The text box's place in the window (twips).
    static QPoint textBoxPlaceTwips() { return QPoint(120, 120); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape closes it, as the operator closes any report or help window.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void hideView();
    void setOuterSizeTwips(int widthTwips, int heightTwips);
    void centreOnOwner();
    // The text box's Song face, set before the box first shows.
    void useTextFace();

    PreparedLabel *welcome_;
    PreparedLabel *loading_;
    QPlainTextEdit *textBox_;
    bool textFaceSet_ = false;
    QWidget *view_ = nullptr;
    std::function<void()> onClosed_;
};

inline const QString kSplashWelcomeText = QStringLiteral("欢迎使用多功能字幕机");
inline const QString kSplashLoadingText = QStringLiteral("正在加载设置，请稍候。。。");

} // namespace widgets
