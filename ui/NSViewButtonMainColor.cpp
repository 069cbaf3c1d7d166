/*
 * Gives ColorFillView teal 18,105,113 with ColorFill::RoundedPlate, other settings at their
 * defaults.
 */
#include "ui/NSViewButtonMainColor.h"

NSViewButtonMainColor::NSViewButtonMainColor(QWidget* parent)
    : ColorFillView(ColorFill{QColor(18, 105, 113), ColorFill::RoundedPlate}, parent)
{
}
