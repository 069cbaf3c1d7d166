#pragma once

#include "ui/ColorFillView.h"

// Light blue rounded rectangle.
class NSViewBlueColor : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewBlueColor(QWidget* parent = nullptr);
};
