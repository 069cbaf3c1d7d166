#pragma once

#include "ui/ColorFillView.h"

// Rounded teal plate behind a button.
class NSViewButtonMainColor : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewButtonMainColor(QWidget* parent = nullptr);
};
