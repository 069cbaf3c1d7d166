#pragma once

#include "ui/ColorFillView.h"

// Pale cyan behind the other log-in choices.
class NSViewOtheLoginColor : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewOtheLoginColor(QWidget* parent = nullptr);
};
