#pragma once

#include <QPixmap>
#include <QString>

namespace NamedImage {

// The bundled image "<name>.png"; a null pixmap when there is none.
QPixmap load(const QString& name);

} // namespace NamedImage
