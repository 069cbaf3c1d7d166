/*
 * Looks up output format names in a fixed table and produces the output file's bytes from the
 * engine's JPEG. Empty input or an unknown name gives empty bytes. "JPG" at a scale of 1 or more
 * returns the input unchanged. Every other case decodes, scales if the scale is below 1, and
 * re-encodes.
 */
#include "app/OutputEncoder.h"

#include <charconv>

namespace {

struct FormatEntry {
    const char* name;
    std::optional<ImageRep::FileType> type;
};

// "JPG" has no type of its own, so encode falls back to JPEG. "JPEG" maps to JPEG2000.
const FormatEntry kFormats[] = {
    {"JPG", std::nullopt},
    {"PNG", ImageRep::FileType::PNG},
    {"BMP", ImageRep::FileType::BMP},
    {"JPEG", ImageRep::FileType::JPEG2000},
    {"TIFF", ImageRep::FileType::TIFF},
};

// A linear, exact and case-sensitive match, so "png" is unknown.
const FormatEntry* find(const QString& SaveSuff)
{
    for (const FormatEntry& entry : kFormats)
        if (SaveSuff == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}

// The scale a menu choice stands for. 0.3f is 0.30000001192... exactly, which
// would make 30% of a 1000-pixel side 301 pixels; the float's shortest decimal
// form (0.3) is what was chosen.
double decimalScale(float scale)
{
    // 32 chars hold any shortest float form. If to_chars fails, the float is simply widened.
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, scale);
    double value = static_cast<double>(scale);
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, value);
    return value;
}

} // namespace

std::optional<ImageRep::FileType> OutputEncoder::fileTypeFor(const QString& SaveSuff)
{
    const FormatEntry* entry = find(SaveSuff);
    return entry ? entry->type : std::nullopt;
}

bool OutputEncoder::isKnownFormat(const QString& SaveSuff)
{
    return find(SaveSuff) != nullptr;
}

bool OutputEncoder::keepsEngineBytes(const QString& SaveSuff, float ImageZooming)
{
    // Any scale of 1 or more counts as full scale.
    return SaveSuff == QLatin1String("JPG") && !(ImageZooming < 1.0f);
}

ImageRep OutputEncoder::ImageZoom(const ImageRep& image, double scale)
{
    return image.scaled(scale);
}

QByteArray OutputEncoder::encode(const QByteArray& jpeg, const QString& SaveSuff, float ImageZooming, int nQuality)
{
    if (jpeg.isEmpty() || !isKnownFormat(SaveSuff))
        return {};
    if (keepsEngineBytes(SaveSuff, ImageZooming))
        return jpeg;
    // Only scales below 1 resize; larger zooms are encoded at the original size.
    const bool zoom = ImageZooming < 1.0f;
    const std::optional<ImageRep::FileType> type = fileTypeFor(SaveSuff);
    ImageRep image = ImageRep::decode(jpeg);
    if (zoom)
        image = ImageZoom(image, decimalScale(ImageZooming));
    if (image.isNull())
        return {};
    // A format with no type, which here can only be "JPG" below full scale, is encoded as JPEG at
    // nQuality.
    return image.representation(type.value_or(ImageRep::FileType::JPEG), nQuality);
}
