#include "platform/ImageRep.h"

#include "platform/Jpeg2000Codec.h"
#include "platform/JpegCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>
#include <mutex>
#include <utility>

namespace {

// Larger canvases than this are refused rather than allocated.
constexpr double kMaxSide = 1 << 16;

// zlib level 2 for PNG: on photographs about three times faster than the
// default level, and the files come out no larger.
constexpr int kPngQuality = 70;

QByteArray writeWithQt(const QImage& image, const char* format, int quality = -1)
{
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return out;
}

// ceil(side * scale), where a product that is a whole number is not pushed
// up by the rounding of the multiplication: 70 * 0.1 comes out as
// 7.000000000000001 in double, yet asks for 7 pixels, not 8.
double scaledSide(int side, double scale)
{
    const double ceiling = std::ceil(side * scale);
    if (ceiling > 1 && (ceiling - 1) / side >= scale)
        return ceiling - 1;
    return ceiling;
}

} // namespace

ImageRep::ImageRep(QImage image) : image_(std::move(image)) {}

void ImageRep::allowEngineSizedImages()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(kAllocationLimitMB); });
}

ImageRep ImageRep::decode(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    if (Jpeg2000Codec::isJpeg2000(data))
        return ImageRep(Jpeg2000Codec::decode(data));
    allowEngineSizedImages();
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    return ImageRep(reader.read());
}

ImageRep ImageRep::scaled(double scale) const
{
    if (image_.isNull() || !(scale > 0))
        return {};
    const double width = scaledSide(image_.width(), scale);
    const double height = scaledSide(image_.height(), scale);
    if (width > kMaxSide || height > kMaxSide)
        return {};
    return ImageRep(image_.scaled(static_cast<int>(width), static_cast<int>(height), Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation));
}

QByteArray ImageRep::representation(FileType type, int quality) const
{
    if (image_.isNull())
        return {};
    switch (type) {
    case FileType::TIFF:
        return writeWithQt(image_, "tiff");
    case FileType::BMP:
        return writeWithQt(image_, "bmp");
    case FileType::GIF:
        return {}; // no output format of the application uses it
    case FileType::JPEG:
        return JpegCodec::encode(image_, quality);
    case FileType::PNG:
        return writeWithQt(image_, "png", kPngQuality);
    case FileType::JPEG2000:
        return Jpeg2000Codec::encode(image_);
    }
    return {};
}
