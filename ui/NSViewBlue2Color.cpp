/*
 * Gives ColorFillView cream 255,249,230 with ColorFill::RoundedLine, other settings at their
 * defaults.
 */
#include "ui/NSViewBlue2Color.h"

NSViewBlue2Color::NSViewBlue2Color(QWidget* parent)
    : ColorFillView(ColorFill{QColor(255, 249, 230), ColorFill::RoundedLine}, parent)
{
}
