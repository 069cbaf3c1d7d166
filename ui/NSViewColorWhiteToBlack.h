#pragma once

#include "ui/ColorFillView.h"

// White with a light grey one-pixel border.
class NSViewColorWhiteToBlack : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewColorWhiteToBlack(QWidget* parent = nullptr);
};
