#pragma once

#include <QHeaderView>

// A table header painted over in white.
class NSTableHeaderWhiteView : public QHeaderView {
    Q_OBJECT
public:
    explicit NSTableHeaderWhiteView(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr)
        : QHeaderView(orientation, parent)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override;
};
