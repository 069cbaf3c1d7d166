#pragma once

#include "ui/ColorFillView.h"

// White in either appearance.
class NSAccountWhiteAquaDark : public ColorFillView {
    Q_OBJECT
public:
    explicit NSAccountWhiteAquaDark(QWidget* parent = nullptr);
};
