#include "widgets/secondary_window.h"

#include "widgets/prepared_label.h"
#include "widgets/song_font.h"
#include "widgets/twips.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWindow>

namespace widgets {

namespace {

// The splash's outer size; its labels sit inside the frame.
constexpr int kSplashWidthTwips = 6000;
constexpr int kSplashHeightTwips = 2700;

} // namespace

SecondaryWindow::SecondaryWindow(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form2"));

    const int labelWidth = kSplashWidthTwips - frameTwips().width() - 2 * 120;
    welcome_ = new PreparedLabel(kSplashWelcomeText, this);
    welcome_->setObjectName(QStringLiteral("welcomeLabel"));
    welcome_->setFont(SongFont(22, true));
    welcome_->setAlignment(Qt::AlignCenter);
    welcome_->setGeometry(twipsRect(120, 360, labelWidth, 720));

    loading_ = new PreparedLabel(kSplashLoadingText, this);
    loading_->setObjectName(QStringLiteral("loadingLabel"));
    loading_->setFont(SongFont(12, false));
    loading_->setAlignment(Qt::AlignCenter);
    loading_->setGeometry(twipsRect(120, 1320, labelWidth, 420));

    // Its face is set when text first goes in: set on the hidden box now, it
    // would load the face at once to lay out the empty text.
    textBox_ = new QPlainTextEdit(this);
    textBox_->setObjectName(QStringLiteral("RichTextBox1"));
    textBox_->setReadOnly(true);
    textBox_->move(twips(textBoxPlaceTwips().x()), twips(textBoxPlaceTwips().y()));
    textBox_->hide();

    setOuterSizeTwips(kSplashWidthTwips, kSplashHeightTwips);
    // The splash is the program's first window: its lines are drawn while
    // the main window is built.
    PreparedLabel::prepare({welcome_, loading_});
}

void SecondaryWindow::useTextFace()
{
    if (textFaceSet_)
        return;
    textFaceSet_ = true;
    textBox_->setFont(SongFont(9, false));
}

// The splash's 6000 x 2700 becomes an inside of 5880 x 2190 twips. The size is fixed, so the
// operator cannot drag it.
void SecondaryWindow::setOuterSizeTwips(int widthTwips, int heightTwips)
{
    // Qt sizes a window by its inside; the sizes we are given include the
    // frame and title bar, as the window's callers have always meant them.
    setFixedSize(twips(widthTwips - frameTwips().width()), twips(heightTwips - frameTwips().height()));
}

void SecondaryWindow::ShowTextWindow(const QString &title, const QString &text, int boxHeightTwips,
                                     int boxWidthTwips, int windowWidthTwips, int windowHeightTwips)
{
    setWindowTitle(title);
    hideView();
    welcome_->hide();
    loading_->hide();
    useTextFace();
    textBox_->resize(twips(boxWidthTwips), twips(boxHeightTwips));
    textBox_->show();
    setOuterSizeTwips(windowWidthTwips, windowHeightTwips);
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    textBox_->setPlainText(lines);
    show();
    raise();
}

void SecondaryWindow::ShowView(QWidget *view, const QString &title, const QPoint &placeTwips,
                               int windowWidthTwips, int windowHeightTwips)
{
    // Showing the current view again skips the hiding, so it does not blink out first.
    if (view_ != view)
        hideView();
    setWindowTitle(title);
    welcome_->hide();
    loading_->hide();
    textBox_->hide();
    view_ = view;
    // A widget given a new parent is hidden by Qt, so show() has to follow. As a child, the view
    // is destroyed with this window unless it is given another parent.
    view->setParent(this);
    view->move(twips(placeTwips.x()), twips(placeTwips.y()));
    view->show();
    setOuterSizeTwips(windowWidthTwips, windowHeightTwips);
    show();
    raise();
}

// Only hides and forgets the view; it remains a child of the window and can be shown again.
void SecondaryWindow::hideView()
{
    if (view_)
        view_->hide();
    view_ = nullptr;
}

void SecondaryWindow::placeAt(const QPoint &topLeft)
{
    move(topLeft);   // a window moves by its frame
}

// An owner at (100, 50) sized 900 x 600 gives (400, 350).
QPoint SecondaryWindow::reportPlace(const QRect &ownerFrame)
{
    return QPoint(ownerFrame.left() + ownerFrame.width() / 3,
                  ownerFrame.top() + ownerFrame.height() / 2);
}

void SecondaryWindow::centreOnOwner()
{
    QRect area;
    if (QWidget *owner = parentWidget())
        area = owner->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Before its first showing the window system may not know the frame yet;
    // the inside is centred then, off by half a title bar.
    create();
    // create() has made the native window, so there is a handle to ask for margins before the
    // first show. The outer size is what must be halved, because move() places the frame.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize outer = size().grownBy(frame);
    move(area.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

void SecondaryWindow::showSplash()
{
    setWindowTitle(QString());
    hideView();
    textBox_->hide();
    welcome_->show();
    loading_->show();
    setOuterSizeTwips(kSplashWidthTwips, kSplashHeightTwips);
    // Comes after the sizing, since centring reads the current size.
    centreOnOwner();
    show();
    raise();
}

void SecondaryWindow::hideSplash()
{
    hide();
}

bool SecondaryWindow::splashShown() const
{
    // Both tests are needed: after hideSplash the label itself still counts as shown within the
    // hidden window.
    return isVisible() && welcome_->isVisibleTo(this);
}

void SecondaryWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through close() rather than hide(), so closeEvent cleans up and the callback runs.
        // Escape with a modifier is passed on.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SecondaryWindow::showEvent(QShowEvent *event)
{
    if (textBox_->isVisibleTo(this))
        useTextFace();
    QWidget::showEvent(event);
}

void SecondaryWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Views that hide the box leave it hidden; the next text must show.
    hideView();
    textBox_->show();
    // Runs last, so the callback finds no current view. Qt hides the window itself only after this
    // handler returns.
    if (onClosed_)
        onClosed_();
}

} // namespace widgets
