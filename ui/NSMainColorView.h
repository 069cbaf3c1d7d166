#pragma once

#include "ui/ColorFillView.h"

// The main teal colour in the light appearance, clear in the dark one.
class NSMainColorView : public ColorFillView {
    Q_OBJECT
public:
    explicit NSMainColorView(QWidget* parent = nullptr);
};
