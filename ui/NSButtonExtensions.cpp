#include "ui/NSButtonExtensions.h"

#include <QAbstractButton>
#include <QPalette>

namespace NSButtonExtensions {

void setTextColor(QAbstractButton& button, const QColor& colour)
{
    // Push buttons draw their title in ButtonText, check boxes and radio
    // buttons in WindowText. The disabled state keeps the style's own greyed
    // text, so a disabled control does not look enabled.
    QPalette palette = button.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::ButtonText, colour);
        palette.setColor(group, QPalette::WindowText, colour);
    }
    button.setPalette(palette);
}

void setTextColorInEveryState(QAbstractButton& button, const QColor& colour)
{
    setTextColor(button, colour);
    QPalette palette = button.palette();
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, colour);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, colour);
    button.setPalette(palette);
}

} // namespace NSButtonExtensions
