/*
 * Paints nothing without a delegate; otherwise the delegate draws the dirty rectangle with a
 * painter on this widget.
 */
#include "ui/TitleViewBackgroundView.h"

#include <QPaintEvent>
#include <QPainter>

void TitleViewBackgroundView::paintEvent(QPaintEvent* event)
{
    if (!delegate_)
        return;
    QPainter painter(this);
    delegate_->drawRect(*this, painter, event->rect());
}
