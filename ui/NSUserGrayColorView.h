#pragma once

#include "ui/ColorFillView.h"

// Grey separator of the account area.
class NSUserGrayColorView : public ColorFillView {
    Q_OBJECT
public:
    explicit NSUserGrayColorView(QWidget* parent = nullptr);
};
