// A label drawn ahead on a thread of its own: on screen it is pixel for
// pixel the label Qt would paint, and once its look changes it paints
// itself again.

#include "widgets/prepared_label.h"
#include "widgets/song_font.h"

#include <QScreen>
#include <QtTest>

namespace {

// A window holding one label, made as the splash makes its lines.
struct LabelWindow {
    QWidget window;
    // Owned by the window as its child, so it goes when the window does.
    QLabel *label;

    LabelWindow(bool prepared, const QString &text, const QFont &font, Qt::Alignment alignment, bool wrap,
                const QRect &place)
    {
        // right() and bottom() are the last pixel inside the rectangle: a place of 8, 24, 376 x 48
        // ends at 383, 71 and gives a window of 403 x 91.
        window.setFixedSize(place.right() + 20, place.bottom() + 20);
        label = prepared ? new widgets::PreparedLabel(text, &window) : new QLabel(text, &window);
        label->setFont(font);
        label->setAlignment(alignment);
        label->setWordWrap(wrap);
        label->setGeometry(place);
        // Comes last, once font, alignment, wrapping and size are set: the picture is drawn for
        // the look the label has now, and a later change of look makes the label stop using it.
        if (prepared)
            widgets::PreparedLabel::prepare({static_cast<widgets::PreparedLabel *>(label)});
    }
    // Null for a window made with a plain label, so it is asked of the prepared one only.
    widgets::PreparedLabel *prepared() const { return dynamic_cast<widgets::PreparedLabel *>(label); }
    // What the window system shows, once the window has painted.
    QImage onScreen()
    {
        window.show();
        // The null picture given back here is turned into a failure by VerifySame, so a window
        // that never shows cannot pass as equal.
        if (!QTest::qWaitForWindowExposed(&window))
            return {};
        QCoreApplication::processEvents();
        return window.screen()->grabWindow(window.winId()).toImage();
    }
};

// The first differing pixel, for the failure message.
QString FirstDifference(const QImage &a, const QImage &b)
{
    // Sizes come first: the loop below reads both pictures at the same x and y, which must exist
    // in both.
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel %1,%2: %3 against %4")
                    .arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16);
        }
    }
    return QStringLiteral("none");
}

// A failed check in here returns from this helper only; a caller that goes on afterwards has to
// ask currentTestFailed() itself.
void VerifySame(const QImage &drawnAhead, const QImage &plain)
{
    QVERIFY(!drawnAhead.isNull() && !plain.isNull());
    // Both are brought to one format without alpha, so that only the colours count and not how
    // each grab stored them.
    const QImage a = drawnAhead.convertToFormat(QImage::Format_RGB32);
    const QImage b = plain.convertToFormat(QImage::Format_RGB32);
    QVERIFY2(a == b, qPrintable(FirstDifference(a, b)));
}

} // namespace

// The tests build two windows from the same arguments, one label prepared and one a plain QLabel,
// and compare the pictures. The plain label is the measure of what is right, so no picture has to
// be kept on disk and the fonts of the machine do not matter. paintsPreparedPicture() is asked as
// well, because equal pixels alone do not tell which way the label was painted.
class PreparedLabelTest : public QObject {
    Q_OBJECT
private slots:
    void looksLikeThePlainLabel_data();
    void looksLikeThePlainLabel();
    void changedLookPaintsItself_data();
    void changedLookPaintsItself();
    void richTextPaintsItself();
    void goneBeforeTheDrawingEnds();
};

void PreparedLabelTest::looksLikeThePlainLabel_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFont>("font");
    // Carried as an int and turned back into flags by the test.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<QRect>("place");
    QTest::newRow("splash welcome") << QStringLiteral("欢迎使用多功能字幕机") << widgets::SongFont(22, true)
                                    << int(Qt::AlignCenter) << false << QRect(8, 24, 376, 48);
    QTest::newRow("splash loading") << QStringLiteral("正在加载设置，请稍候。。。") << widgets::SongFont(12, false)
                                    << int(Qt::AlignCenter) << false << QRect(8, 88, 376, 28);
    QTest::newRow("default face, left, mixed") << QStringLiteral("COM1 波特率：115200BPS") << QFont()
                                               << int(Qt::AlignLeft | Qt::AlignTop) << false << QRect(3, 5, 201, 31);
    // Qt draws a synthetic bold a little differently on a thread that has
    // used the regular face of the same size before, so each row keeps to a
    // size of its own: every label is then painted as in a fresh program.
    QTest::newRow("wrapped, right") << QStringLiteral("正在加载设置，请稍候。。。 Loading the settings, please wait")
                                    << widgets::SongFont(11, true) << int(Qt::AlignRight | Qt::AlignVCenter) << true
                                    << QRect(10, 10, 150, 90);
}

void PreparedLabelTest::looksLikeThePlainLabel()
{
    QFETCH(QString, text);
    QFETCH(QFont, font);
    QFETCH(int, alignment);
    QFETCH(bool, wrap);
    QFETCH(QRect, place);
    LabelWindow drawnAhead(true, text, font, Qt::Alignment(alignment), wrap, place);
    LabelWindow plain(false, text, font, Qt::Alignment(alignment), wrap, place);
    // Without this a label that had fallen back to painting itself would compare equal and the
    // test would prove nothing.
    QVERIFY(drawnAhead.prepared()->paintsPreparedPicture());
    VerifySame(drawnAhead.onScreen(), plain.onScreen());
    // The helper's failure does not end this function; going on would bury the first difference
    // under a second one.
    if (QTest::currentTestFailed())
        return;
    // The same comparison by another path: grab() has the widgets paint into a picture, without
    // going through the screen.
    VerifySame(drawnAhead.window.grab().toImage(), plain.window.grab().toImage());
    // Showing and grabbing must not have counted as a change of look.
    QVERIFY(drawnAhead.prepared()->paintsPreparedPicture());
}

void PreparedLabelTest::changedLookPaintsItself_data()
{
    // The number picks the case in the test's switch, so a new row needs a case of the same
    // number; without one nothing changes and the test fails at its first check.
    QTest::addColumn<int>("change");
    QTest::newRow("text") << 0;
    QTest::newRow("face") << 1;
    QTest::newRow("size") << 2;
    QTest::newRow("ink") << 3;
    QTest::newRow("window background") << 4;
    QTest::newRow("alignment") << 5;
}

void PreparedLabelTest::changedLookPaintsItself()
{
    QFETCH(int, change);
    const QString text = QStringLiteral("欢迎使用多功能字幕机");
    const QRect place(8, 24, 376, 48);
    LabelWindow drawnAhead(true, text, widgets::SongFont(22, true), Qt::AlignCenter, false, place);
    LabelWindow plain(false, text, widgets::SongFont(22, true), Qt::AlignCenter, false, place);
    // Both windows get the same change, after the picture was drawn, so the plain label shows what
    // the prepared one must now paint.
    for (LabelWindow *w : {&drawnAhead, &plain}) {
        QPalette palette = w->window.palette();
        switch (change) {
        case 0: w->label->setText(QStringLiteral("设置已加载")); break;
        case 1: w->label->setFont(widgets::SongFont(12, false)); break;
        // Down from 376 x 48, so the centred text has to move.
        case 2: w->label->resize(300, 40); break;
        case 3: {
            QPalette ink = w->label->palette();
            ink.setColor(QPalette::WindowText, Qt::red);
            w->label->setPalette(ink);
            break;
        }
        // The label itself is left alone here: the colour reaches it only through the window
        // behind it.
        case 4:
            palette.setColor(QPalette::Window, QColor(0, 0, 128));
            w->window.setPalette(palette);
            break;
        case 5: w->label->setAlignment(Qt::AlignLeft | Qt::AlignBottom); break;
        }
    }
    // Asked before anything is shown: the label must know that its picture is out of date without
    // having to paint first.
    QVERIFY(!drawnAhead.prepared()->paintsPreparedPicture());
    VerifySame(drawnAhead.onScreen(), plain.onScreen());
}

// QLabel takes text with tags such as <b> for rich text by itself. The label was handed to
// prepare() like the others, yet it must report no picture and still look like the plain one.
void PreparedLabelTest::richTextPaintsItself()
{
    const QString text = QStringLiteral("<b>欢迎</b>使用");
    LabelWindow drawnAhead(true, text, QFont(), Qt::AlignCenter, false, QRect(8, 8, 200, 30));
    LabelWindow plain(false, text, QFont(), Qt::AlignCenter, false, QRect(8, 8, 200, 30));
    QVERIFY(!drawnAhead.prepared()->paintsPreparedPicture());
    VerifySame(drawnAhead.onScreen(), plain.onScreen());
}

void PreparedLabelTest::goneBeforeTheDrawingEnds()
{
    // The window goes while its lines may still be drawn: the drawing ends
    // first, and a window made next prepares and paints as ever.
    for (int i = 0; i < 3; ++i) {
        // Made on the heap so that it can be deleted right after the constructor has called
        // prepare(), when the drawing has had the least time to end.
        auto *gone = new LabelWindow(true, QStringLiteral("欢迎使用多功能字幕机"), widgets::SongFont(22, true), Qt::AlignCenter,
                                     false, QRect(8, 24, 376, 48));
        delete gone;
    }
    LabelWindow next(true, QStringLiteral("正在加载"), widgets::SongFont(12, false), Qt::AlignCenter, false,
                     QRect(8, 8, 200, 30));
    LabelWindow plain(false, QStringLiteral("正在加载"), widgets::SongFont(12, false), Qt::AlignCenter, false,
                      QRect(8, 8, 200, 30));
    // Shows that the deleted windows left nothing behind that keeps a later label from getting its
    // picture.
    QVERIFY(next.prepared()->paintsPreparedPicture());
    VerifySame(next.onScreen(), plain.onScreen());
}

QTEST_MAIN(PreparedLabelTest)
#include "test_prepared_label.moc"
