/*
 * Declares a ColorFillView subclass whose only member is its parent-taking constructor.
 */
#pragma once

#include "ui/ColorFillView.h"

// Grey separator.
class NSGrayColorView : public ColorFillView {
    Q_OBJECT
public:
    explicit NSGrayColorView(QWidget* parent = nullptr);
};
