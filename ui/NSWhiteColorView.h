#pragma once

#include "ui/ColorFillView.h"

// White in the light appearance, clear in the dark one.
class NSWhiteColorView : public ColorFillView {
    Q_OBJECT
public:
    explicit NSWhiteColorView(QWidget* parent = nullptr);
};
