#pragma once

class QWidget;

namespace Appearance {

// Whether the widget shows the light appearance: its window colour is light.
bool isLight(const QWidget& widget);

} // namespace Appearance
