#pragma once

#include "ui/ColorFillView.h"

// The main teal colour.
class NSViewUserMainColor : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewUserMainColor(QWidget* parent = nullptr);
};
