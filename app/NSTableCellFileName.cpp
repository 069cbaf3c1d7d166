#include "app/NSTableCellFileName.h"

#include "app/NSDazeDiData.h"

#include <QFileInfo>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kLeft = 8;
constexpr int kTop = 6;
constexpr int kHeight = 20;
// The box keeps this much of the cell free on the right: 350 of the
// starting 380.
constexpr int kRightMargin = 22;

} // namespace

NSTableCellFileName::NSTableCellFileName(QWidget* parent) : QWidget(parent)
{
    awakeFromNib();
}

void NSTableCellFileName::awakeFromNib()
{
    selectBt_ = new QCheckBox(this);
    selectBt_->setGeometry(kLeft, kTop, 350, kHeight);
    connect(selectBt_, &QCheckBox::clicked, this, [this] { SelectEvent(selectBt_); });
}

void NSTableCellFileName::setDazeDiData(const std::shared_ptr<NSDazeDiData>& row)
{
    data_ = row;
    if (!row)
        return;
    fileName_ = QFileInfo(row->HeicPath()).fileName();
    selectBt_->setToolTip(fileName_);
    selectBt_->setChecked(row->isSelect());
    layoutName();
}

void NSTableCellFileName::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutName();
}

void NSTableCellFileName::layoutName()
{
    // The column follows the window: the box follows the column, so a long
    // name is neither cut at a fixed width nor cut off mid-letter.
    const int width = std::max(0, this->width() - kLeft - kRightMargin);
    selectBt_->setGeometry(kLeft, kTop, width, kHeight);
    const int box = selectBt_->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, selectBt_)
                    + selectBt_->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, selectBt_);
    const int room = std::max(0, width - box - 4);
    selectBt_->setText(selectBt_->fontMetrics().elidedText(fileName_, Qt::ElideMiddle, room));
}

void NSTableCellFileName::SelectEvent(QCheckBox* button)
{
    if (data_)
        data_->setSelect(button->isChecked());
    if (delegate_)
        delegate_->SelectEvent();
}
