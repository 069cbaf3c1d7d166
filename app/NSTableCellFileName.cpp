#include "app/NSTableCellFileName.h"

#include "app/NSDazeDiData.h"

#include <QFileInfo>

NSTableCellFileName::NSTableCellFileName(QWidget* parent) : QWidget(parent)
{
    awakeFromNib();
}

void NSTableCellFileName::awakeFromNib()
{
    selectBt_ = new QCheckBox(this);
    selectBt_->setGeometry(8, 6, 350, 20);
    connect(selectBt_, &QCheckBox::clicked, this, [this] { SelectEvent(selectBt_); });
}

void NSTableCellFileName::setDazeDiData(const std::shared_ptr<NSDazeDiData>& row)
{
    data_ = row;
    if (!row)
        return;
    selectBt_->setText(QFileInfo(row->HeicPath()).fileName());
    selectBt_->setChecked(row->isSelect());
}

void NSTableCellFileName::SelectEvent(QCheckBox* button)
{
    if (data_)
        data_->setSelect(button->isChecked());
    if (delegate_)
        delegate_->SelectEvent();
}
