/*
 * Builds a ColorFillView in grey 214,214,214 with default ColorFill settings.
 */
#include "ui/NSGrayColorView.h"

NSGrayColorView::NSGrayColorView(QWidget* parent)
    : ColorFillView(ColorFill{QColor(214, 214, 214)}, parent)
{
}
