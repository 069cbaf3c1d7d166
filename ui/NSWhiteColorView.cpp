/*
 * Passes ColorFillView opaque white with ColorFill::DirtyRect and the flag true, as
 * NSMainColorView does for teal.
 */
#include "ui/NSWhiteColorView.h"

NSWhiteColorView::NSWhiteColorView(QWidget* parent)
    : ColorFillView(ColorFill{QColor(255, 255, 255), ColorFill::DirtyRect, true}, parent)
{
}
