#pragma once

#include <QColor>

class QAbstractButton;

namespace NSButtonExtensions {

// Shows the button's whole title in colour while it is enabled, whatever
// kind of button it is.
void setTextColor(QAbstractButton& button, const QColor& colour);

} // namespace NSButtonExtensions
