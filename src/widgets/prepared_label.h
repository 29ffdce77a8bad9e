#pragma once
// A label whose text is drawn ahead, on a thread of its own, while the
// program is still building its windows. Loading a face and shaping the
// first text in it costs more than anything else a first paint does; a
// window that shows before the others (the splash) has its texts drawn
// meanwhile, and its first paint only copies the pictures. A label whose
// look has changed since (text, face, size, colours, screen) paints itself
// as any label does.

#include <QColor>
#include <QLabel>
#include <QList>

#include <memory>
#include <optional>

namespace widgets {

class PreparedLabel : public QLabel {
public:
    PreparedLabel(const QString &text, QWidget *parent);

    // Starts drawing each label as it looks now, with its font, geometry and
    // colours set, over its window's background: all of them in turn on one
    // thread, which loads each face once.
    static void prepare(const QList<PreparedLabel *> &labels);
    // True when the next paint copies the picture drawn ahead.
    bool paintsPreparedPicture() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look;
    class Drawing;
    // How the label would paint now; empty when a plain picture cannot
    // stand for it (a frame, rich text, a background of its own, a
    // fractional scale).
    std::optional<Look> look() const;

    std::shared_ptr<Drawing> drawing_;
    int index_ = -1;
};

} // namespace widgets
