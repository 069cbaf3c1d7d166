#pragma once

#include "app/NSTableCellDeleteViewDelegate.h"

#include <QCheckBox>
#include <QWidget>

#include <memory>

class NSDazeDiData;

// The list's name cell: a checkbox with the file name that selects the row.
class NSTableCellFileName : public QWidget {
    Q_OBJECT
public:
    explicit NSTableCellFileName(QWidget* parent = nullptr);

    QCheckBox* SelectBt() const { return selectBt_; }
    std::shared_ptr<NSDazeDiData> PhotovData() const { return data_; }
    // Shows the row: its file name and whether it is selected.
    void setDazeDiData(const std::shared_ptr<NSDazeDiData>& row);
    NSTableCellDeleteViewDelegate* delegate() const { return delegate_; }
    void setDelegate(NSTableCellDeleteViewDelegate* delegate) { delegate_ = delegate; }

    // The checkbox's action: the row takes the box's state, then the delegate hears of it.
    void SelectEvent(QCheckBox* button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void awakeFromNib();
    // The checkbox spans the cell; a name too long for it ends in "…".
    void layoutName();

    QCheckBox* selectBt_ = nullptr;
    QString fileName_;
    std::shared_ptr<NSDazeDiData> data_;
    NSTableCellDeleteViewDelegate* delegate_ = nullptr;
};
