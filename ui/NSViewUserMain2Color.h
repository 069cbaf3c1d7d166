#pragma once

#include "ui/ColorFillView.h"

// Pale cyan panel of the personal centre.
class NSViewUserMain2Color : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewUserMain2Color(QWidget* parent = nullptr);
};
