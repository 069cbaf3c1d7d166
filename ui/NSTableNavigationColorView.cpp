/*
 * Builds a ColorFillView in light grey 245,245,245, with other ColorFill settings at their
 * defaults.
 */
#include "ui/NSTableNavigationColorView.h"

NSTableNavigationColorView::NSTableNavigationColorView(QWidget* parent)
    : ColorFillView(ColorFill{QColor(245, 245, 245)}, parent)
{
}
