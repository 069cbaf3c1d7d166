/*
 * Declares a ColorFillView subclass with only a constructor that takes an optional parent.
 */
#pragma once

#include "ui/ColorFillView.h"

// Cream rounded rectangle.
class NSViewBlue2Color : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewBlue2Color(QWidget* parent = nullptr);
};
