#pragma once

#include <QColor>

class QAbstractButton;

namespace NSButtonExtensions {

// Shows the button's whole title in colour while it is enabled, whatever
// kind of button it is.
void setTextColor(QAbstractButton& button, const QColor& colour);

// The same, and in the disabled state too: for a title meant to be read
// while the button is off, such as a countdown.
void setTextColorInEveryState(QAbstractButton& button, const QColor& colour);

} // namespace NSButtonExtensions
