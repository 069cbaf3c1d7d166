#pragma once

#include "app/NSTableCellDeleteViewDelegate.h"

#include <QPushButton>
#include <QWidget>

#include <memory>

class NSDazeDiData;

// The list's action cell: a preview button (once an output exists) and a delete button.
class NSTableCellDeleteView : public QWidget {
    Q_OBJECT
public:
    explicit NSTableCellDeleteView(QWidget* parent = nullptr);

    QPushButton* PreButton() const { return preButton_; }
    QPushButton* DeleteButton() const { return deleteButton_; }
    std::shared_ptr<NSDazeDiData> Data() const { return data_; }
    void setData(const std::shared_ptr<NSDazeDiData>& row) { data_ = row; }
    // Takes the row, makes it point at this cell and lays out for its output.
    void setDazeDiData(const std::shared_ptr<NSDazeDiData>& row);
    NSTableCellDeleteViewDelegate* delegate() const { return delegate_; }
    void setDelegate(NSTableCellDeleteViewDelegate* delegate) { delegate_ = delegate; }

    // No output yet: only the delete button.
    void InitState();
    // An output exists: preview and delete buttons.
    void PreState();

    void DeleteBtEvent();
    void PreButtonEvent();

private:
    void awakeFromNib();

    QPushButton* preButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    std::shared_ptr<NSDazeDiData> data_;
    NSTableCellDeleteViewDelegate* delegate_ = nullptr;
};
