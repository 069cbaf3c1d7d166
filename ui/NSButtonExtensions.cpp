#include "ui/NSButtonExtensions.h"

#include <QAbstractButton>
#include <QPalette>

namespace NSButtonExtensions {

void setTextColor(QAbstractButton& button, const QColor& colour)
{
    // Push buttons draw their title in ButtonText, check boxes and radio
    // buttons in WindowText; both cover every state.
    QPalette palette = button.palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ButtonText, colour);
        palette.setColor(group, QPalette::WindowText, colour);
    }
    button.setPalette(palette);
}

} // namespace NSButtonExtensions
