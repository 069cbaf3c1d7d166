/*
 * Same fill as NSGrayColorView: grey 214,214,214 with default ColorFill settings.
 */
#include "ui/NSUserGrayColorView.h"

NSUserGrayColorView::NSUserGrayColorView(QWidget* parent)
    : ColorFillView(ColorFill{QColor(214, 214, 214)}, parent)
{
}
