#pragma once

#include "ui/ColorFillView.h"

// Rounded white plate behind a button.
class NSViewUserButtonWhiteColor : public ColorFillView {
    Q_OBJECT
public:
    explicit NSViewUserButtonWhiteColor(QWidget* parent = nullptr);
};
