#pragma once

#include <QRectF>

class QWidget;

// Frames measured from the bottom left of the parent with y growing upwards,
// the coordinates the account windows are laid out in.
namespace UpwardFrame {

void setFrame(QWidget& view, const QRectF& frame);
// Keeps the size.
void setOrigin(QWidget& view, qreal x, qreal y);
// Keeps y and the size.
void setX(QWidget& view, qreal x);
QRectF frame(const QWidget& view);

} // namespace UpwardFrame
