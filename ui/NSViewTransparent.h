#pragma once

#include "ui/ColorFillView.h"

// A fully transparent rounded rectangle.
class NSViewTransparent : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewTransparent(QWidget* parent = nullptr);
};
