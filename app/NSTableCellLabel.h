#pragma once

#include <QLabel>

// A read-only, borderless, transparent text in a list cell.
class NSTableCellLabel : public QLabel {
    Q_OBJECT
public:
    NSTableCellLabel(const QString& text, QWidget* parent);
};
