/*
 * Same fill as NSViewOtheLoginColor: 241,254,255 with default ColorFill settings.
 */
#include "ui/NSViewUserMain2Color.h"

NSViewUserMain2Color::NSViewUserMain2Color(QWidget* parent)
    : ColorFillView(ColorFill{QColor(241, 254, 255)}, parent)
{
}
