/*
 * Declares only the constructor of a ColorFillView subclass; the source file sets its fill.
 */
#pragma once

#include "ui/ColorFillView.h"

// White rounded rectangle.
class NSViewWhiteColor : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewWhiteColor(QWidget* parent = nullptr);
};
