#pragma once

#include "ui/ColorFillView.h"

// Rounded red plate behind a button.
class NSViewColorButtonRed : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewColorButtonRed(QWidget* parent = nullptr);
};
