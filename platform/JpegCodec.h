#pragma once

#include <QByteArray>
#include <QImage>

// Baseline JPEG with the standard JFIF header through libjpeg-turbo.
class JpegCodec {
public:
    // The image as a JPEG file at the given quality (1 to 100; other values are
    // clamped), with the image's colour profile (APP2). Alpha is dropped.
    // Empty on failure.
    static QByteArray encode(const QImage& image, int quality);
};
