/*
 * Gives ColorFillView grey 242,242,242 with ColorFill::RoundedPlate, other settings at their
 * defaults.
 */
#include "ui/NSViewInputBoxColor.h"

NSViewInputBoxColor::NSViewInputBoxColor(QWidget* parent)
    : ColorFillView(ColorFill{QColor(242, 242, 242), ColorFill::RoundedPlate}, parent)
{
}
