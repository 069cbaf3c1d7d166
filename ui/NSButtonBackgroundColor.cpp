/*
 * Paints a flat push button itself: first a rounded plate in the background colour, if one was
 * set. Then it draws the title word-wrapped to the button's width, centred vertically by its
 * measured height, in the text colour or in white. Each setter stores its colour and schedules a
 * repaint.
 */
#include "ui/NSButtonBackgroundColor.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kCornerRadius = 5;
}

NSButtonBackgroundColor::NSButtonBackgroundColor(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
}

void NSButtonBackgroundColor::setBackgroundColor(const QColor& value)
{
    backgroundColor_ = value;
    update();
}

void NSButtonBackgroundColor::setTextColor(const QColor& value)
{
    textColor_ = value;
    update();
}

QSizeF NSButtonBackgroundColor::configureTextSizeWithString(const QString& text, const QFont& font,
                                                            const QSizeF& size)
{
    // Empty text gets a zero-height text rectangle, so nothing is measured.
    if (text.isEmpty())
        return QSizeF(0, 0);
    const QRectF limit(QPointF(0, 0), size);
    return QFontMetricsF(font).boundingRect(limit, Qt::TextWordWrap, text).size();
}

void NSButtonBackgroundColor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (backgroundColor_.isValid()) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        painter.fillPath(plate, backgroundColor_);
    }
    const QSizeF textSize = configureTextSizeWithString(text(), font(), QSizeF(size()));
    // Top of the text block: a 40-high button with 16-high text starts it at y 12.
    const QRectF textRect(0, (height() - textSize.height()) * 0.5, width(), textSize.height());
    painter.setFont(font());
    painter.setPen(textColor_.isValid() ? textColor_ : QColor(Qt::white));
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
}
