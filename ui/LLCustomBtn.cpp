/*
 * Implements a self-drawn button whose look switches from the default to the selected values while
 * the left button is held down inside it. Setters store a value and repaint only when it changed
 * and the widget has a parent. paintEvent picks each value by mouseDown_, fills the corner-shaped
 * path, then draws the title centred vertically. A press sets mouseDown_ and the matching release
 * clears it, calling the action only when the release lands inside the bounds and both a live
 * target and an action exist.
 */
#include "ui/LLCustomBtn.h"

#include "ui/DecoratedTitle.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Shown when the current title is empty; the fallback font below is the application font at 17
// pixels.
const QString kFallbackTitle = QStringLiteral("按钮");
constexpr int kFallbackFontSize = 17;

// Pixmaps compare by cache key, so a copy of the same pixmap counts as unchanged while a
// separately made pixmap that looks identical counts as new.
bool samePixmap(const QPixmap& a, const QPixmap& b) { return a.cacheKey() == b.cacheKey(); }
bool sameFont(const std::optional<QFont>& a, const std::optional<QFont>& b)
{
    // Two unset fonts are equal, and a set font never equals an unset one.
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

} // namespace

LLCustomBtn::LLCustomBtn(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

template <typename T>
void LLCustomBtn::assign(T& field, const T& value)
{
    // An equal value returns early, so setting the same value twice causes no repaint.
    if (field == value)
        return;
    field = value;
    redraw();
}

void LLCustomBtn::redraw()
{
    // Nothing to show before the button sits in a view.
    if (parentWidget())
        update();
}

void LLCustomBtn::setDefaultTitle(const QString& value) { assign(defaultTitle_, value); }
void LLCustomBtn::setSelectedTitle(const QString& value) { assign(selectedTitle_, value); }
void LLCustomBtn::setDefaultTitleColor(const QColor& value) { assign(defaultTitleColor_, value); }
void LLCustomBtn::setSelectedTitleColor(const QColor& value) { assign(selectedTitleColor_, value); }
void LLCustomBtn::setDefaultBackgroundColor(const QColor& value) { assign(defaultBackgroundColor_, value); }
void LLCustomBtn::setSelectedBackgroundColor(const QColor& value) { assign(selectedBackgroundColor_, value); }
void LLCustomBtn::setTextAlignment(int value) { assign(textAlignment_, value); }
void LLCustomBtn::setTextUnderLineStyle(int value) { assign(textUnderLineStyle_, value); }
void LLCustomBtn::setRectCorners(int value) { assign(rectCorners_, value); }
void LLCustomBtn::setRadius(qreal value) { assign(radius_, value); }
// The cursor takes effect on the next enter or leave, so no repaint is requested.
void LLCustomBtn::setIsHandCursor(bool value) { isHandCursor_ = value; }

void LLCustomBtn::setDefaultFont(const QFont& value)
{
    if (sameFont(defaultFont_, value))
        return;
    defaultFont_ = value;
    redraw();
}

void LLCustomBtn::setSelectedFont(const QFont& value)
{
    if (sameFont(selectedFont_, value))
        return;
    selectedFont_ = value;
    redraw();
}

void LLCustomBtn::setDefaultBackgroundImage(const QPixmap& value)
{
    if (samePixmap(defaultBackgroundImage_, value))
        return;
    defaultBackgroundImage_ = value;
    redraw();
}

void LLCustomBtn::setSelectedBackgroundImage(const QPixmap& value)
{
    if (samePixmap(selectedBackgroundImage_, value))
        return;
    selectedBackgroundImage_ = value;
    redraw();
}

QPainterPath LLCustomBtn::shapePath(const QRectF& bounds, int corners, qreal radius)
{
    QPainterPath path;
    if (corners == 0) {
        path.addRect(bounds);
        return path;
    }
    if (corners == AllCorners) {
        path.addRoundedRect(bounds, radius, radius);
        return path;
    }
    // Corners without their bit get radius 0 and stay square: corners 1|8 with radius 6 round only
    // the top-left and bottom-right.
    auto r = [&](int bit) { return (corners & bit) ? radius : 0.0; };
    const qreal tl = r(TopLeft), tr = r(TopRight), bl = r(BottomLeft), br = r(BottomRight);
    // The outline starts just after the top-left rounding and runs clockwise on screen: top edge,
    // top-right arc, right edge, and so on back to the start.
    path.moveTo(bounds.left() + tl, bounds.top());
    path.lineTo(bounds.right() - tr, bounds.top());
    path.arcTo(QRectF(bounds.right() - 2 * tr, bounds.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(bounds.right(), bounds.bottom() - br);
    path.arcTo(QRectF(bounds.right() - 2 * br, bounds.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(bounds.left() + bl, bounds.bottom());
    path.arcTo(QRectF(bounds.left(), bounds.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(bounds.left(), bounds.top() + tl);
    path.arcTo(QRectF(bounds.left(), bounds.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QFont LLCustomBtn::currentFont() const
{
    // The pressed state uses the selected font and otherwise the default font; either one falls
    // back when unset.
    const std::optional<QFont>& chosen = mouseDown_ ? selectedFont_ : defaultFont_;
    if (chosen)
        return *chosen;
    QFont font = QApplication::font();
    font.setPixelSize(kFallbackFontSize);
    return font;
}

void LLCustomBtn::paintEvent(QPaintEvent*)
{
    const QString& title = mouseDown_ ? selectedTitle_ : defaultTitle_;
    const QColor& titleColour = mouseDown_ ? selectedTitleColor_ : defaultTitleColor_;
    const QColor& background = mouseDown_ ? selectedBackgroundColor_ : defaultBackgroundColor_;
    const QPixmap& image = mouseDown_ ? selectedBackgroundImage_ : defaultBackgroundImage_;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A background image, drawn as a tiled brush, wins over a colour; with no image and an invalid
    // colour the shape stays transparent.
    const QBrush fill = !image.isNull() ? QBrush(image)
                        : background.isValid() ? QBrush(background)
                                               : QBrush(Qt::transparent);
    painter.fillPath(shapePath(QRectF(rect()), rectCorners_, radius_), fill);

    const DecoratedTitle text(title.isEmpty() ? kFallbackTitle : title, currentFont(),
                              titleColour.isValid() ? titleColour : QColor(Qt::black), textUnderLineStyle_);
    const QSizeF size = text.measure(width());
    qreal x = width() - size.width();
    // Here 0 aligns left, 1 centres and any other value aligns right, unlike LLButton, where 2
    // centres.
    if (textAlignment_ == 0)
        x = 0;
    else if (textAlignment_ == 1)
        x = (width() - size.width()) * 0.5;
    // The rect spans the full widget width, so lines wrap at the same limit used for measuring.
    text.draw(painter, QRectF(QPointF(x, (height() - size.height()) * 0.5), QSizeF(width(), size.height())));
}

void LLCustomBtn::mousePressEvent(QMouseEvent* event)
{
    // A press with any other button, or outside the bounds, leaves the state alone.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    mouseDown_ = true;
    update();
}

void LLCustomBtn::mouseReleaseEvent(QMouseEvent* event)
{
    // A release without a tracked press is ignored.
    if (!mouseDown_)
        return;
    mouseDown_ = false;
    update();
    // target_ is a QPointer, so it reads null once the target object is destroyed, and the action
    // is then skipped.
    if (rect().contains(event->position().toPoint()) && target_ && action_)
        action_(this);
}

void LLCustomBtn::enterEvent(QEnterEvent*)
{
    // Only a hand-cursor button changes its cursor; leaving restores the arrow.
    if (isHandCursor_)
        setCursor(Qt::PointingHandCursor);
}

void LLCustomBtn::leaveEvent(QEvent*)
{
    if (isHandCursor_)
        setCursor(Qt::ArrowCursor);
}
