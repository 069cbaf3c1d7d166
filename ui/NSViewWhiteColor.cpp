/*
 * Gives ColorFillView opaque white with ColorFill::RoundedLine, other settings at their defaults.
 */
#include "ui/NSViewWhiteColor.h"

NSViewWhiteColor::NSViewWhiteColor(QWidget* parent)
    : ColorFillView(ColorFill{QColor(255, 255, 255), ColorFill::RoundedLine}, parent)
{
}
