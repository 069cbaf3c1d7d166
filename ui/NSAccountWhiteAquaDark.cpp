/*
 * Builds a ColorFillView with opaque white and ColorFill's other settings at their defaults.
 */
#include "ui/NSAccountWhiteAquaDark.h"

NSAccountWhiteAquaDark::NSAccountWhiteAquaDark(QWidget* parent)
    : ColorFillView(ColorFill{QColor(255, 255, 255)}, parent)
{
}
