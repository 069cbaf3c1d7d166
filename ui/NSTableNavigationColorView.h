#pragma once

#include "ui/ColorFillView.h"

// Light grey bar of the list's column titles.
class NSTableNavigationColorView : public ColorFillView {
    Q_OBJECT
public:
    explicit NSTableNavigationColorView(QWidget* parent = nullptr);
};
