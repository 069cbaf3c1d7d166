/*
 * Passes ColorFillView teal 18,105,113 with ColorFill::DirtyRect and the flag set to true.
 */
#include "ui/NSMainColorView.h"

NSMainColorView::NSMainColorView(QWidget* parent)
    : ColorFillView(ColorFill{QColor(18, 105, 113), ColorFill::DirtyRect, true}, parent)
{
}
