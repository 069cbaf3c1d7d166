/*
 * Replaces QPushButton's painting with a DecoratedTitle placed by alignment and centred
 * vertically; each setter asks for a repaint.
 */
#include "ui/LLButton.h"

#include "ui/DecoratedTitle.h"

#include <QPainter>

LLButton::LLButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
}

void LLButton::setDefaultTitle(const QString& value)
{
    defaultTitle_ = value;
    update();
}

void LLButton::setDefaultTitleColor(const QColor& value)
{
    defaultTitleColor_ = value;
    update();
}

void LLButton::setTextUnderLineStyle(int value)
{
    textUnderLineStyle_ = value;
    update();
}

void LLButton::setAlignment(int value)
{
    alignment_ = value;
    update();
}

void LLButton::paintEvent(QPaintEvent*)
{
    const DecoratedTitle title(defaultTitle_, font(),
                               defaultTitleColor_.isValid() ? defaultTitleColor_ : QColor(Qt::black),
                               textUnderLineStyle_);
    const QSizeF size = title.measure(width());
    // Any alignment other than 0 and 2 keeps right alignment: a 300-wide button with an 80-wide
    // title starts it at x 220, or at x 110 when centred.
    qreal x = width() - size.width();
    if (alignment_ == AlignLeft)
        x = 0;
    else if (alignment_ == AlignCentre)
        x = (width() - size.width()) * 0.5;
    QPainter painter(this);
    title.draw(painter, QRectF(QPointF(x, (height() - size.height()) * 0.5), size));
}
