/*
 * Builds a ColorFillView in 241,254,255 with default ColorFill settings.
 */
#include "ui/NSViewOtheLoginColor.h"

NSViewOtheLoginColor::NSViewOtheLoginColor(QWidget* parent)
    : ColorFillView(ColorFill{QColor(241, 254, 255)}, parent)
{
}
