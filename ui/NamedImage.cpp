/*
 * Reads the name's png resource from the main bundle and decodes it as PNG; when this fails, the
 * pixmap stays at its default null state.
 */
#include "ui/NamedImage.h"

#include "platform/Bundle.h"

namespace NamedImage {

QPixmap load(const QString& name)
{
    QPixmap pixmap;
    pixmap.loadFromData(Bundle::main().resourceData(name, QStringLiteral("png")), "PNG");
    return pixmap;
}

} // namespace NamedImage
