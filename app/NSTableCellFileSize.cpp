/*
 * Creates the size cell's single label, starting with the text "byte", in a 200 by 20 frame 6
 * pixels down.
 */
#include "app/NSTableCellFileSize.h"

#include "app/NSTableCellLabel.h"

NSTableCellFileSize::NSTableCellFileSize(QWidget* parent) : QWidget(parent)
{
    awakeFromNib();
}

void NSTableCellFileSize::awakeFromNib()
{
    fileSize_ = new NSTableCellLabel(QStringLiteral("byte"), this);
    fileSize_->setGeometry(0, 6, 200, 20);
}
