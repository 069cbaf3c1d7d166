/*
 * Declares the list's size cell, a widget that holds one label, exposed through FileSize.
 */
#pragma once

#include <QLabel>
#include <QWidget>

// The list's size cell.
class NSTableCellFileSize : public QWidget {
    Q_OBJECT
public:
    explicit NSTableCellFileSize(QWidget* parent = nullptr);

    QLabel* FileSize() const { return fileSize_; }

private:
    void awakeFromNib();

    QLabel* fileSize_ = nullptr;
};
