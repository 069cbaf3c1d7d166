/*
 * Binds one list row record to the state cell's icon and text views and paints the row's state
 * into them: setDazeDiData points the record at this cell's views so the record's later changes
 * can reach them, and show holds the single rule for what appears.
 */
#include "app/NSTableCellStateView.h"

#include "app/NSDazeDiData.h"
#include "app/NSTableCellLabel.h"
#include "ui/NamedImage.h"

NSTableCellStateView::NSTableCellStateView(QWidget* parent) : QWidget(parent)
{
    awakeFromNib();
}

void NSTableCellStateView::awakeFromNib()
{
    stateIco_ = new QLabel(this);
    stateIco_->setGeometry(15, 7, 18, 18);
    stateIco_->setScaledContents(true);
    stateIco_->setPixmap(NamedImage::load(QStringLiteral("NoTo")));
    stateText_ = new NSTableCellLabel(QStringLiteral("准备就绪"), this);
    stateText_->setGeometry(0, 6, 200, 20);
}

void NSTableCellStateView::setDazeDiData(const std::shared_ptr<NSDazeDiData>& row)
{
    // A different former row drops its links only if they still name these views; rebinding the
    // same row keeps them.
    if (auto previous = data_.lock(); previous && previous != row) {
        if (previous->StateIco() == stateIco_)
            previous->setStateIco(nullptr);
        if (previous->StateText() == stateText_)
            previous->setStateText(nullptr);
    }
    data_ = row;
    if (!row)
        return;
    row->setStateIco(stateIco_);
    row->setStateText(stateText_);
    show(*row, stateIco_, stateText_);
}

void NSTableCellStateView::show(const NSDazeDiData& row, QLabel* icon, QLabel* text)
{
    // An error outranks progress; with neither, the icon tells whether an output path exists.
    QString message = row.ToErrInfo();
    if (message.isEmpty())
        message = row.ProgressText();
    if (!message.isEmpty()) {
        if (text) {
            text->setText(message);
            text->show();
        }
        if (icon)
            icon->hide();
        return;
    }
    if (icon) {
        icon->setPixmap(NamedImage::load(row.ToPath().isEmpty() ? QStringLiteral("NoTo") : QStringLiteral("ToComplete")));
        icon->show();
    }
    if (text)
        text->hide();
}
