/*
 * Lays out a title with QTextLayout, wrapping at word boundaries or anywhere when a line exceeds
 * the limit, and draws the text plus its decoration lines by hand. layOut is shared by measuring
 * and drawing. Drawing collects each line's position, width and ascent through the visitor, then
 * strokes one or two lines per text line relative to that line's baseline.
 */
#include "ui/DecoratedTitle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <limits>

namespace {

// Extra space between lines, as the title's paragraph style asks.
constexpr qreal kLineSpacing = 1.0;

// One laid-out line in layout coordinates; y is its top, so y + ascent is its baseline.
struct Line {
    qreal x, y, width, ascent;
};

template <typename Visit>
QSizeF layOut(QTextLayout& layout, qreal maxWidth, Visit visit)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0, width = 0;
    bool first = true;
    // Every line after the first gets kLineSpacing added before it: two lines of height 20 give a
    // total height of 41.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxWidth);
        if (!first)
            y += kLineSpacing;
        first = false;
        line.setPosition(QPointF(0, y));
        // The reported width is that of the widest line, not maxWidth.
        width = std::max(width, line.naturalTextWidth());
        visit(Line{0, y, line.naturalTextWidth(), line.ascent()});
        y += line.height();
    }
    layout.endLayout();
    return QSizeF(width, y);
}

} // namespace

DecoratedTitle::DecoratedTitle(QString text, QFont font, QColor colour, int style)
    : text_(std::move(text)), font_(std::move(font)), colour_(std::move(colour)), style_(style)
{
}

QSizeF DecoratedTitle::measure(qreal maxWidth) const
{
    if (text_.isEmpty())
        return QSizeF(0, 0);
    QTextLayout layout(text_, font_);
    // A zero or negative limit is replaced by a huge width, so wrapping does not shorten any line.
    return layOut(layout, maxWidth > 0 ? maxWidth : std::numeric_limits<qreal>::max() / 4, [](const Line&) {});
}

void DecoratedTitle::draw(QPainter& painter, const QRectF& rect) const
{
    if (text_.isEmpty())
        return;
    QTextLayout layout(text_, font_);
    QList<Line> lines;
    layOut(layout, rect.width() > 0 ? rect.width() : std::numeric_limits<qreal>::max() / 4,
           [&](const Line& line) { lines.append(line); });
    // save and restore keep the caller's pen, since both the text colour and the decoration pen
    // are set here.
    painter.save();
    painter.setPen(colour_);
    layout.draw(&painter, rect.topLeft());
    for (const Line& line : lines)
        drawDecoration(painter, rect.x() + line.x, rect.y() + line.y + line.ascent, line.width);
    painter.restore();
}

void DecoratedTitle::drawDecoration(QPainter& painter, qreal x, qreal baseline, qreal width) const
{
    // None and any value outside 1 to 4 draw no line.
    if (style_ < SingleUnderline || style_ > DoubleStrike)
        return;
    const QFontMetricsF metrics(font_);
    // The line is at least one pixel thick even when the font reports a thinner one.
    const qreal thickness = std::max<qreal>(1.0, metrics.lineWidth());
    const bool underline = style_ == SingleUnderline || style_ == DoubleUnderline;
    const bool twice = style_ == DoubleUnderline || style_ == DoubleStrike;
    // The underline position is measured down from the baseline and the strike-out position up
    // from it, hence the opposite signs.
    const qreal y = underline ? baseline + metrics.underlinePos() : baseline - metrics.strikeOutPos();
    QPen pen(colour_, thickness);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(x, y), QPointF(x + width, y));
    if (twice) {
        // The second line sits below an underline and above a strikethrough.
        const qreal offset = underline ? 2 * thickness : -2 * thickness;
        painter.drawLine(QPointF(x, y + offset), QPointF(x + width, y + offset));
    }
}
