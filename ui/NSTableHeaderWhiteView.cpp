/*
 * Lets QHeaderView draw first, then paints white over the dirty area of its viewport.
 */
#include "ui/NSTableHeaderWhiteView.h"

#include <QPaintEvent>
#include <QPainter>

void NSTableHeaderWhiteView::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    QPainter painter(viewport());
    painter.fillRect(event->rect(), Qt::white);
}
