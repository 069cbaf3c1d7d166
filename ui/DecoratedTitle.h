#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

// A title laid out inside a width limit and drawn with one colour and an
// optional underline or strikethrough, single or double. Qt fonts have no
// double lines, so every decoration line is drawn here.
class DecoratedTitle {
public:
    // Values of the `textUnderLineStyle` properties.
    enum Style { None = 0, SingleUnderline = 1, DoubleUnderline = 2, SingleStrike = 3, DoubleStrike = 4 };

    DecoratedTitle(QString text, QFont font, QColor colour, int style);

    // Size the text needs when lines may be at most maxWidth wide.
    QSizeF measure(qreal maxWidth) const;
    // Draws the text with its lines starting at the top left of rect.
    void draw(QPainter& painter, const QRectF& rect) const;

private:
    void drawDecoration(QPainter& painter, qreal x, qreal baseline, qreal width) const;

    QString text_;
    QFont font_;
    QColor colour_;
    int style_;
};
