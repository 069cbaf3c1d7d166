/*
 * Gives ColorFillView the opaque colour that ColorHex parses from this six-digit string, drawn as
 * ColorFill::RoundedPlate.
 */
#include "ui/NSViewColorButtonRed.h"

#include "ui/NSColorExtensions.h"

NSViewColorButtonRed::NSViewColorButtonRed(QWidget* parent)
    : ColorFillView(ColorFill{NSColorExtensions::ColorHex(QStringLiteral("fc3d39")), ColorFill::RoundedPlate}, parent)
{
}
