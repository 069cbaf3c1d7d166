#pragma once

#include "ui/ColorFillView.h"

// Light grey rounded rectangle.
class NSViewBlue3Color : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewBlue3Color(QWidget* parent = nullptr);
};
