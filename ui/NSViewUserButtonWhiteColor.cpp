/*
 * Gives ColorFillView opaque white with ColorFill::RoundedPlate, other settings at their defaults.
 */
#include "ui/NSViewUserButtonWhiteColor.h"

NSViewUserButtonWhiteColor::NSViewUserButtonWhiteColor(QWidget* parent)
    : ColorFillView(ColorFill{QColor(255, 255, 255), ColorFill::RoundedPlate}, parent)
{
}
