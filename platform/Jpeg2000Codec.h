#pragma once

#include <QByteArray>
#include <QImage>

// JPEG 2000 in memory through openjpeg: the "JPEG" output format writes JP2
// files, and the preview reads them back. Encoding is lossless.
class Jpeg2000Codec {
public:
    // True when the bytes start like a JP2 file or a raw J2K codestream.
    static bool isJpeg2000(const QByteArray& data);

    // A JP2 file of the image (alpha kept as a fourth component); empty on failure.
    static QByteArray encode(const QImage& image);

    // The decoded image, or a null image when the bytes are not a readable
    // JP2/J2K stream or use a layout this codec does not handle.
    static QImage decode(const QByteArray& data);
};
