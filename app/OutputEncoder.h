#pragma once

#include "platform/ImageRep.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Turns the engine's JPEG bytes into the chosen output format and size.
class OutputEncoder {
public:
    // The bitmap file type written for a format name; none for "JPG", whose
    // unscaled output is the engine's own bytes. Unknown names give none too.
    static std::optional<ImageRep::FileType> fileTypeFor(const QString& SaveSuff);
    static bool isKnownFormat(const QString& SaveSuff);

    // True when the output is the engine's own file: "JPG" at full scale.
    static bool keepsEngineBytes(const QString& SaveSuff, float ImageZooming);

    // The whole image drawn into a canvas of ceil(width * scale) by
    // ceil(height * scale) pixels.
    static ImageRep ImageZoom(const ImageRep& image, double scale);

    // The output file's bytes; empty when the input cannot be decoded or the
    // output cannot be encoded. "JPG" below full scale is re-encoded as JPEG
    // at the given quality.
    static QByteArray encode(const QByteArray& jpeg, const QString& SaveSuff, float ImageZooming, int nQuality);
};
