/*
 * Builds Exif items for HEIF tests in two ways and reads values back with libexif. item() writes a
 * minimal TIFF structure by hand through a small local writer. cameraItem() has libexif build and
 * serialize a fuller structure with pixel sizes and a thumbnail. Both prefix the big-endian offset
 * field 00 00 00 06, which points past "Exif\0\0". The readers instead take an APP1 payload
 * without that field, and each releases its ExifData before returning.
 */
#include "testing/ExifFixture.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstdlib>

namespace testing_support {

namespace {

class TiffWriter {
public:
    explicit TiffWriter(bool littleEndian) : little_(littleEndian) {}

    void put(uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i) {
            // Little endian writes the low byte first; otherwise the high byte comes first.
            const int shift = 8 * (little_ ? i : bytes - 1 - i);
            out.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    void entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value, int valueBytes)
    {
        put(tag, 2);
        put(type, 2);
        put(count, 4);
        put(value, valueBytes);
        // Pads the entry's value field to four bytes, so a SHORT sits in its first two bytes
        // followed by zeros.
        put(0, 4 - valueBytes);
    }

    std::vector<uint8_t> out;

private:
    bool little_;
};

} // namespace

std::vector<uint8_t> ExifFixture::item(int orientation, bool littleEndian, size_t size)
{
    constexpr uint32_t kDirectory = 8;
    // 8 header bytes, a 2-byte count, two 12-byte entries and a 4-byte next offset: the
    // description starts at TIFF offset 38.
    constexpr uint32_t kData = kDirectory + 2 + 2 * 12 + 4;
    constexpr size_t kHeaders = 4 + 6;
    // For the default size 56: 56 - 10 - 38 = 8 description bytes. Sizes below kMinimumSize are
    // raised to it.
    const size_t description = std::max<size_t>(kMinimumSize, size) - kHeaders - kData;

    std::vector<uint8_t> block = {0, 0, 0, 6, 'E', 'x', 'i', 'f', 0, 0};
    TiffWriter tiff(littleEndian);
    tiff.out = littleEndian ? std::vector<uint8_t>{'I', 'I'} : std::vector<uint8_t>{'M', 'M'};
    tiff.put(42, 2);
    tiff.put(kDirectory, 4);
    tiff.put(2, 2);
    // ImageDescription (ASCII), stored at offset kData; its count includes the terminating NUL.
    // The two entries are in ascending tag order.
    tiff.entry(0x010E, 2, static_cast<uint32_t>(description), kData, 4);
    // Orientation as a SHORT value inside the entry.
    tiff.entry(0x0112, 3, 1, static_cast<uint32_t>(orientation), 2);
    tiff.put(0, 4);
    // Writes description - 1 letters cycling a to z, then a NUL; 8 bytes give "abcdefg\0".
    for (size_t i = 0; i + 1 < description; ++i)
        tiff.out.push_back(static_cast<uint8_t>('a' + i % 26));
    tiff.out.push_back(0);
    block.insert(block.end(), tiff.out.begin(), tiff.out.end());
    return block;
}

namespace {

ExifEntry* addEntry(ExifData* data, ExifIfd ifd, ExifTag tag)
{
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(data->ifd[ifd], entry);
    exif_entry_initialize(entry, tag);
    // The returned pointer stays usable for as long as data lives.
    exif_entry_unref(entry); // the directory holds it
    return entry;
}

void addLong(ExifData* data, ExifTag tag, uint32_t value)
{
    ExifEntry* entry = addEntry(data, EXIF_IFD_EXIF, tag);
    // When the tag's initialized format is not LONG, the buffer is replaced by one 4-byte LONG
    // component, so the value is always stored as LONG.
    if (entry->format != EXIF_FORMAT_LONG) {
        std::free(entry->data);
        entry->data = static_cast<unsigned char*>(std::malloc(4));
        entry->size = 4;
        entry->format = EXIF_FORMAT_LONG;
        entry->components = 1;
    }
    exif_set_long(entry->data, exif_data_get_byte_order(data), value);
}

uint32_t unsignedValue(ExifData* data, ExifTag tag)
{
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], tag);
    if (!entry)
        return 0;
    const ExifByteOrder order = exif_data_get_byte_order(data);
    // Reads a SHORT as a short; any other format is read as a long.
    return entry->format == EXIF_FORMAT_SHORT ? exif_get_short(entry->data, order) : exif_get_long(entry->data, order);
}

} // namespace

std::vector<uint8_t> ExifFixture::cameraItem(int orientation, bool littleEndian, uint32_t width, uint32_t height,
                                             const std::vector<uint8_t>& thumbnail)
{
    ExifData* data = exif_data_new();
    exif_data_set_byte_order(data, littleEndian ? EXIF_BYTE_ORDER_INTEL : EXIF_BYTE_ORDER_MOTOROLA);
    ExifEntry* entry = addEntry(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION);
    // Orientation is a SHORT, written in the data's byte order.
    exif_set_short(entry->data, exif_data_get_byte_order(data), static_cast<ExifShort>(orientation));
    addLong(data, EXIF_TAG_PIXEL_X_DIMENSION, width);
    addLong(data, EXIF_TAG_PIXEL_Y_DIMENSION, height);
    // libexif frees the thumbnail with the data.
    data->data = static_cast<unsigned char*>(std::malloc(thumbnail.size()));
    std::copy(thumbnail.begin(), thumbnail.end(), data->data);
    data->size = static_cast<unsigned int>(thumbnail.size());
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    // libexif allocates the output, which starts with "Exif\0\0", and reports its size.
    exif_data_save_data(data, &bytes, &size);
    // The value-initialized vector leaves bytes 0..2 zero; byte 3 set to 6 completes the offset
    // field.
    std::vector<uint8_t> item(4 + size);
    item[3] = 6;
    std::copy(bytes, bytes + size, item.begin() + 4);
    std::free(bytes);
    exif_data_unref(data);
    return item;
}

int ExifFixture::orientationOf(const std::vector<uint8_t>& app1Payload)
{
    // A null result means libexif could not load the payload, and 0 is reported.
    ExifData* data = exif_data_new_from_data(app1Payload.data(), static_cast<unsigned>(app1Payload.size()));
    if (!data)
        return 0;
    int orientation = 0;
    if (ExifEntry* entry = exif_data_get_entry(data, EXIF_TAG_ORIENTATION))
        orientation = exif_get_short(entry->data, exif_data_get_byte_order(data));
    exif_data_unref(data);
    return orientation;
}

std::pair<uint32_t, uint32_t> ExifFixture::pixelSizeOf(const std::vector<uint8_t>& app1Payload)
{
    ExifData* data = exif_data_new_from_data(app1Payload.data(), static_cast<unsigned>(app1Payload.size()));
    if (!data)
        return {0, 0};
    const std::pair<uint32_t, uint32_t> size = {unsignedValue(data, EXIF_TAG_PIXEL_X_DIMENSION),
                                                unsignedValue(data, EXIF_TAG_PIXEL_Y_DIMENSION)};
    exif_data_unref(data);
    return size;
}

std::vector<uint8_t> ExifFixture::thumbnailOf(const std::vector<uint8_t>& app1Payload)
{
    ExifData* data = exif_data_new_from_data(app1Payload.data(), static_cast<unsigned>(app1Payload.size()));
    if (!data)
        return {};
    // Copies the thumbnail bytes libexif loaded; a null buffer gives an empty vector.
    std::vector<uint8_t> thumbnail(data->data, data->data + (data->data ? data->size : 0));
    exif_data_unref(data);
    return thumbnail;
}

} // namespace testing_support
