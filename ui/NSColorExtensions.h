#pragma once

#include <QColor>
#include <QString>

namespace NSColorExtensions {

// "RRGGBB" (blanks and line breaks around it ignored, any case) as an opaque
// colour; a pair that is not hexadecimal reads as 0; any other length is white.
QColor ColorHex(const QString& text);

} // namespace NSColorExtensions
