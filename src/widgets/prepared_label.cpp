#include "widgets/prepared_label.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QThread>

#include <cmath>

namespace widgets {

// Everything the label's own paint depends on. The font travels as text: a
// QFont shares its caches and may not cross threads.
struct PreparedLabel::Look {
    QString text;
    QString font;   // QFont::toString()
    QStringList families;
    QSize size;
    qreal ratio = 1;
    int flags = 0;
    QColor ink;
    QColor paper;

    bool operator==(const Look &) const = default;
};

namespace {

// The same font on either side of the thread.
QFont FontOf(const QString &description, const QStringList &families)
{
    QFont font;
    font.fromString(description);
    font.setFamilies(families);
    return font;
}

} // namespace

// The pictures of a set of labels, drawn on a thread started with them. The
// looks are read on the GUI thread only; the thread writes the pictures,
// which the GUI thread reads once it has waited for the thread.
class PreparedLabel::Drawing {
public:
    explicit Drawing(QList<Look> looks) : looks_(std::move(looks)), pictures_(looks_.size())
    {
        thread_.reset(QThread::create([this] {
            for (qsizetype i = 0; i < looks_.size(); ++i)
                pictures_[i] = draw(looks_[i]);
        }));
        thread_->start();
    }
    ~Drawing() { thread_->wait(); }

    const Look &look(int index) const { return looks_[index]; }
    const QImage &picture(int index)
    {
        thread_->wait();
        return pictures_[index];
    }

private:
    // What the style's drawItemText does with a label's text, over the
    // background its window paints first.
    static QImage draw(const Look &look)
    {
        const int ratio = int(look.ratio);
        QImage picture(look.size * ratio, QImage::Format_RGB32);
        picture.setDevicePixelRatio(ratio);
        picture.fill(look.paper);
        QPainter painter(&picture);
        painter.setFont(FontOf(look.font, look.families));
        painter.setPen(QPen(look.ink));
        painter.drawText(QRect(QPoint(0, 0), look.size), look.flags, look.text);
        return picture;
    }

    const QList<Look> looks_;
    QList<QImage> pictures_;
    std::unique_ptr<QThread> thread_;
};

PreparedLabel::PreparedLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {}

void PreparedLabel::prepare(const QList<PreparedLabel *> &labels)
{
    QList<Look> looks;
    QList<PreparedLabel *> drawn;
    for (PreparedLabel *label : labels) {
        if (const std::optional<Look> look = label->look()) {
            looks << *look;
            drawn << label;
        }
    }
    if (looks.isEmpty())
        return;
    const auto drawing = std::make_shared<Drawing>(std::move(looks));
    for (int i = 0; i < drawn.size(); ++i) {
        drawn[i]->drawing_ = drawing;
        drawn[i]->index_ = i;
    }
}

std::optional<PreparedLabel::Look> PreparedLabel::look() const
{
    // Only plain text straight over a plain background stands as a picture.
    const QWidget *under = parentWidget();
    if (!under || !(under->isWindow() || under->autoFillBackground()) || autoFillBackground()
        || testAttribute(Qt::WA_StyleSheet) || under->testAttribute(Qt::WA_StyleSheet)
        || under->testAttribute(Qt::WA_TranslucentBackground) || under->testAttribute(Qt::WA_NoSystemBackground))
        return std::nullopt;
    if (!isEnabled() || frameWidth() != 0 || margin() != 0 || indent() > 0 || buddy() || !pixmap().isNull()
        || textFormat() == Qt::RichText || textFormat() == Qt::MarkdownText
        || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()))
        || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)))
        return std::nullopt;
    const qreal ratio = devicePixelRatioF();
    if (ratio != std::floor(ratio))
        return std::nullopt;
    QStyleOption option;
    option.initFrom(this);
    const QBrush ink = option.palette.brush(foregroundRole());
    const QBrush paper = under->palette().brush(under->backgroundRole());
    if (ink.style() != Qt::SolidPattern || paper.style() != Qt::SolidPattern)
        return std::nullopt;

    Look look;
    look.text = text();
    look.font = font().toString();
    look.families = font().families();
    // The description must give back this very font, or the picture would
    // be drawn in another.
    if (FontOf(look.font, look.families) != font())
        return std::nullopt;
    look.size = size();
    look.ratio = ratio;
    const Qt::LayoutDirection direction = text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    look.flags = int(QStyle::visualAlignment(direction, alignment()))
                 | (wordWrap() ? int(Qt::TextWordWrap) : 0)
                 | (direction == Qt::LeftToRight ? int(Qt::TextForceLeftToRight) : int(Qt::TextForceRightToLeft));
    look.ink = ink.color();
    look.paper = paper.color();
    return look;
}

bool PreparedLabel::paintsPreparedPicture() const
{
    if (!drawing_)
        return false;
    const std::optional<Look> now = look();
    return now && *now == drawing_->look(index_) && !drawing_->picture(index_).isNull();
}

void PreparedLabel::paintEvent(QPaintEvent *event)
{
    if (paintsPreparedPicture()) {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), drawing_->picture(index_));
        return;
    }
    QLabel::paintEvent(event);
}

} // namespace widgets
