#pragma once
// What a device will show of a static picture, a logo or a message: the
// packed bits that go out, unpacked again, as lit (white) dots on black, at
// actual size and enlarged beside it where there is room (shrunk to fit when
// even the actual size is too large), with the size in dots underneath.

#include <QImage>
#include <QString>
#include <QWidget>

namespace pictures {

class DotPreview : public QWidget {
public:
    explicit DotPreview(QWidget *parent = nullptr);

    // Row-order bits of a static picture or logo of that size.
    void showRows(QSize size, const QByteArray &bits);
    // Cell-order bits of a message: cells of cellSize, width dots in all.
    void showCells(int cellSize, int width, const QByteArray &bits);
    // Nothing to show; why, in the caption line.
    void showNothing(const QString &why);

    // The dots shown: 1 lit, 0 dark (null when nothing is shown).
    const QImage &dots() const { return dots_; }
    QString caption() const { return caption_; }
    // The enlargement of the last paint: whole steps beside the actual size,
    // below 1 when shrunk to fit, 0 while nothing is shown.
    double zoom() const { return zoom_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setDots(QImage dots, QString caption);

    QImage dots_;
    QImage shown_;   // dots_ in the screen's format, converted once
    QString caption_;
    double zoom_ = 0;
};

} // namespace pictures
