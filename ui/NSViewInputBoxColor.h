#pragma once

#include "ui/ColorFillView.h"

// Rounded grey plate behind an input box.
class NSViewInputBoxColor : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewInputBoxColor(QWidget* parent = nullptr);
};
