/*
 * Gives ColorFillView light blue 211,239,255 with ColorFill::RoundedLine, other settings at their
 * defaults.
 */
#include "ui/NSViewBlueColor.h"

NSViewBlueColor::NSViewBlueColor(QWidget* parent)
    : ColorFillView(ColorFill{QColor(211, 239, 255), ColorFill::RoundedLine}, parent)
{
}
