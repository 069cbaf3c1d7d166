#pragma once

#include "ui/ColorFillView.h"

// White background of the account area.
class NSUserViewWhiteColor : public ColorFillView {
    Q_OBJECT
public:
    explicit NSUserViewWhiteColor(QWidget* parent = nullptr);
};
