/*
 * Builds a ColorFillView in teal 18,105,113 with default settings, without NSMainColorView's
 * DirtyRect and flag.
 */
#include "ui/NSViewUserMainColor.h"

NSViewUserMainColor::NSViewUserMainColor(QWidget* parent)
    : ColorFillView(ColorFill{QColor(18, 105, 113)}, parent)
{
}
