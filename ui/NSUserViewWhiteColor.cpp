/*
 * Builds a ColorFillView in opaque white, with the remaining ColorFill settings at their defaults.
 */
#include "ui/NSUserViewWhiteColor.h"

NSUserViewWhiteColor::NSUserViewWhiteColor(QWidget* parent)
    : ColorFillView(ColorFill{QColor(255, 255, 255)}, parent)
{
}
