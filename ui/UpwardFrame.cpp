/*
 * Converts between upward frames and Qt's downward geometry by flipping y against the parent's
 * height. setFrame and frame undo each other while the parent keeps its height.
 */
#include "ui/UpwardFrame.h"

#include <QWidget>

namespace UpwardFrame {

namespace {

qreal parentHeight(const QWidget& view)
{
    // Without a parent the height counts as 0, so y is only negated.
    return view.parentWidget() ? view.parentWidget()->height() : 0;
}

} // namespace

void setFrame(QWidget& view, const QRectF& frame)
{
    // Qt top from the upward frame: a parent 300 high, with frame y 20 and height 40, gives 300 -
    // 20 - 40 = 240.
    view.setGeometry(QRectF(frame.x(), parentHeight(view) - frame.y() - frame.height(), frame.width(), frame.height())
                         .toRect());
}

void setOrigin(QWidget& view, qreal x, qreal y)
{
    setFrame(view, QRectF(x, y, view.width(), view.height()));
}

void setX(QWidget& view, qreal x)
{
    view.move(qRound(x), view.y());
}

QRectF frame(const QWidget& view)
{
    const QRect g = view.geometry();
    return QRectF(g.x(), parentHeight(view) - g.y() - g.height(), g.width(), g.height());
}

} // namespace UpwardFrame
