/*
 * Gives ColorFillView grey 238,238,238 with ColorFill::RoundedLine, other settings at their
 * defaults.
 */
#include "ui/NSViewBlue3Color.h"

NSViewBlue3Color::NSViewBlue3Color(QWidget* parent)
    : ColorFillView(ColorFill{QColor(238, 238, 238), ColorFill::RoundedLine}, parent)
{
}
