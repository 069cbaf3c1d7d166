/*
 * Judges a widget light or dark by its window colour's lightness.
 */
#include "ui/Appearance.h"

#include <QPalette>
#include <QWidget>

namespace Appearance {

bool isLight(const QWidget& widget)
{
    return widget.palette().color(QPalette::Window).lightness() >= 128;
}

} // namespace Appearance
