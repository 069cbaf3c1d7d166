/*
 * White with ColorFill::Bordered, the flag false, and grey 215,215,215 as the fourth setting.
 */
#include "ui/NSViewColorWhiteToBlack.h"

NSViewColorWhiteToBlack::NSViewColorWhiteToBlack(QWidget* parent)
    : ColorFillView(ColorFill{QColor(255, 255, 255), ColorFill::Bordered, false, QColor(215, 215, 215)}, parent)
{
}
