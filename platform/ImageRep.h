#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// A decoded bitmap and its encodings: the stand-in for the system's image
// source, bitmap representation and image drawing used by the conversion run.
class ImageRep {
public:
    // Bitmap file types, numbered as the conversion run's format table numbers them.
    enum class FileType { TIFF = 0, BMP = 1, GIF = 2, JPEG = 3, PNG = 4, JPEG2000 = 5 };

    // The most one decoded image may take, in MB. libheif refuses images of
    // 32768 pixels or more on a side, so the largest picture the engine
    // writes is 32767 x 32767, 4 bytes a pixel once decoded here.
    static constexpr int kAllocationLimitMB = 4096;
    // Lets Qt's image readers (the process's, previews too) allocate images
    // up to that limit instead of their own 128 MB, which refuses photos
    // above about 33 megapixels. Set once; decode calls it.
    static void allowEngineSizedImages();

    ImageRep() = default;
    explicit ImageRep(QImage image);

    // Image 0 of the encoded bytes (JPEG, PNG, BMP, TIFF, JPEG 2000 ...), taken
    // as stored: no orientation is applied. A null rep when unreadable.
    static ImageRep decode(const QByteArray& data);

    bool isNull() const { return image_.isNull(); }
    QSize size() const { return image_.size(); }
    const QImage& image() const { return image_; }

    // The whole image drawn into a canvas of ceil(width * scale) by
    // ceil(height * scale) pixels. A null rep for a null image or a scale <= 0.
    ImageRep scaled(double scale) const;

    // The image encoded as a file of the given type; quality is used by JPEG
    // only. Empty on failure.
    QByteArray representation(FileType type, int quality = 100) const;

private:
    QImage image_;
};
