/*
 * Gives ColorFillView 211,239,255 at alpha 0, fully transparent, with ColorFill::RoundedLine.
 */
#include "ui/NSViewTransparent.h"

NSViewTransparent::NSViewTransparent(QWidget* parent)
    : ColorFillView(ColorFill{QColor(211, 239, 255, 0), ColorFill::RoundedLine}, parent)
{
}
