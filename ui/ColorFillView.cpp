/*
 * Paints a widget with a single colour in one of four shapes, as its ColorFill chooses. When the
 * fill is marked light-only and the widget's window colour is dark, the colour becomes transparent
 * instead. The fill is copied at construction, so later changes to the caller's ColorFill have no
 * effect.
 */
#include "ui/ColorFillView.h"

#include "ui/Appearance.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kPlateRadius = 5;
constexpr qreal kLineRadius = 1;
} // namespace

ColorFillView::ColorFillView(const ColorFill& fill, QWidget* parent) : QWidget(parent), fill_(fill) {}

QColor ColorFillView::currentColour() const
{
    // In a dark appearance a light-only fill turns transparent, so whatever lies underneath shows
    // through.
    if (fill_.lightAppearanceOnly && !Appearance::isLight(*this))
        return QColor(Qt::transparent);
    return fill_.colour;
}

void ColorFillView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QColor colour = currentColour();
    const QRectF bounds(rect());
    switch (fill_.shape) {
    case ColorFill::DirtyRect:
        painter.fillRect(event->rect(), colour);
        break;
    case ColorFill::RoundedPlate: {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(bounds, kPlateRadius, kPlateRadius);
        painter.setClipRect(event->rect());
        painter.fillPath(plate, colour);
        break;
    }
    case ColorFill::RoundedLine: {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kLineRadius, kLineRadius);
        painter.setClipRect(event->rect());
        painter.fillPath(path, colour);
        break;
    }
    case ColorFill::Bordered:
        painter.fillRect(event->rect(), colour);
        painter.setPen(QPen(fill_.border, 1));
        // The half-pixel inset centres the one-pixel pen on the outermost pixels: a 40x30 view
        // gets its border in columns 0 and 39 and rows 0 and 29.
        painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    }
}
