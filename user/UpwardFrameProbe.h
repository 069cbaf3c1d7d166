#pragma once

#include "ui/UpwardFrame.h"

#include <QPoint>
#include <QWidget>

namespace user_test {

// Frames as the layout code writes them: from the parent's bottom left.
struct UpwardFrameProbe {
    static QPoint origin(const QWidget& view) { return UpwardFrame::frame(view).topLeft().toPoint(); }
};

} // namespace user_test
