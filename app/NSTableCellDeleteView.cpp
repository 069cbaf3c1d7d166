/*
 * Builds the action cell's two icon buttons and passes their clicks, with the bound row, to the
 * delegate. setDazeDiData binds a row and picks the layout: delete only, or preview and delete
 * once the row has an output path.
 */
#include "app/NSTableCellDeleteView.h"

#include "app/NSDazeDiData.h"
#include "ui/NamedImage.h"

namespace {

// Creates a flat button with a fixed frame and the icon scaled to that frame; a style sheet
// removes the border and padding.
QPushButton* imageButton(const QString& image, const QRect& frame, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setGeometry(frame);
    button->setIcon(QIcon(NamedImage::load(image)));
    button->setIconSize(frame.size());
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; }"));
    return button;
}

} // namespace

NSTableCellDeleteView::NSTableCellDeleteView(QWidget* parent) : QWidget(parent)
{
    awakeFromNib();
}

void NSTableCellDeleteView::awakeFromNib()
{
    preButton_ = imageButton(QStringLiteral("PreBt"), QRect(5, 7, 18, 18), this);
    deleteButton_ = imageButton(QStringLiteral("DeleteBt"), QRect(40, 7, 18, 18), this);
    connect(preButton_, &QPushButton::clicked, this, &NSTableCellDeleteView::PreButtonEvent);
    connect(deleteButton_, &QPushButton::clicked, this, &NSTableCellDeleteView::DeleteBtEvent);
}

void NSTableCellDeleteView::setDazeDiData(const std::shared_ptr<NSDazeDiData>& row)
{
    // The old row is unlinked only if it still points at this cell, so a row now shown by another
    // cell keeps that link.
    if (data_ && data_ != row && data_->DeleteCell() == this)
        data_->setDeleteCell(nullptr);
    data_ = row;
    if (!row)
        return InitState();
    row->setDeleteCell(this);
    if (row->ToPath().isEmpty())
        InitState();
    else
        PreState();
}

void NSTableCellDeleteView::InitState()
{
    preButton_->hide();
    deleteButton_->setGeometry(7, 7, 18, 18);
}

void NSTableCellDeleteView::PreState()
{
    preButton_->show();
    preButton_->setGeometry(10, 5, 18, 18);
    deleteButton_->setGeometry(40, 7, 18, 18);
}

void NSTableCellDeleteView::DeleteBtEvent()
{
    // Without a delegate, a click does nothing.
    if (delegate_)
        delegate_->DeleteEvent(data_);
}

void NSTableCellDeleteView::PreButtonEvent()
{
    if (delegate_)
        delegate_->PreViewEvent(data_);
}
