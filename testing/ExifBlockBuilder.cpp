/*
 * Turns the recorded EXIF entries into a TIFF structure and prefixes the Exif signature. The add
 * methods only encode values in the builder's byte order and append an Entry through raw; all
 * layout happens in tiff(). tiff() groups entries by IFD number and computes the position of each
 * directory and of the data area from entry counts alone. It then writes the header, the
 * directories and the data area in that order. Because offsets are fixed before anything is
 * written, the written order must match the order used in the computation.
 */
#include "testing/ExifBlockBuilder.h"

#include <map>

namespace testing_support {

// Byte by byte: GCC 12 at -O3 sees false out-of-bounds copies in braced inserts.
void ExifBlockBuilder::putBytes(std::vector<uint8_t>& out, uint32_t value, int size) const
{
    for (int i = 0; i < size; ++i) {
        // order_ 1 (Intel) writes the low byte first and any other value the high byte first, so
        // put16 of 42 gives 2A 00 or 00 2A.
        const int shift = 8 * (order_ == 1 ? i : size - 1 - i);
        out.push_back(uint8_t(value >> shift));
    }
}

void ExifBlockBuilder::put16(std::vector<uint8_t>& out, uint16_t value) const
{
    putBytes(out, value, 2);
}

void ExifBlockBuilder::put32(std::vector<uint8_t>& out, uint32_t value) const
{
    putBytes(out, value, 4);
}

ExifBlockBuilder& ExifBlockBuilder::ascii(int ifd, uint16_t tag, const std::string& text)
{
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    // The count includes the appended NUL, so "ab" gives count 3.
    const auto count = static_cast<uint32_t>(data.size());
    return raw(ifd, tag, 2, count, std::move(data));
}

ExifBlockBuilder& ExifBlockBuilder::undefined(int ifd, uint16_t tag, const std::string& bytes)
{
    // Format 7 (UNDEFINED) takes the bytes as they are, without a terminator.
    return raw(ifd, tag, 7, static_cast<uint32_t>(bytes.size()), std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

ExifBlockBuilder& ExifBlockBuilder::bytes(int ifd, uint16_t tag, const std::vector<uint8_t>& values)
{
    return raw(ifd, tag, 1, static_cast<uint32_t>(values.size()), values);
}

ExifBlockBuilder& ExifBlockBuilder::shorts(int ifd, uint16_t tag, const std::vector<uint16_t>& values)
{
    std::vector<uint8_t> data;
    for (const uint16_t v : values)
        put16(data, v);
    // Format 3 (SHORT); the count is the number of values, not the number of bytes.
    return raw(ifd, tag, 3, static_cast<uint32_t>(values.size()), std::move(data));
}

ExifBlockBuilder& ExifBlockBuilder::longs(int ifd, uint16_t tag, const std::vector<uint32_t>& values)
{
    std::vector<uint8_t> data;
    for (const uint32_t v : values)
        put32(data, v);
    // Format 4 (LONG), four bytes per value.
    return raw(ifd, tag, 4, static_cast<uint32_t>(values.size()), std::move(data));
}

ExifBlockBuilder& ExifBlockBuilder::rationals(int ifd, uint16_t tag,
                                              const std::vector<std::pair<uint32_t, uint32_t>>& values, bool isSigned)
{
    std::vector<uint8_t> data;
    for (const auto& [numerator, denominator] : values) {
        put32(data, numerator);
        put32(data, denominator);
    }
    // Format 5 (RATIONAL) or 10 (SRATIONAL); each pair is 8 bytes, numerator first. Signed values
    // travel as their 32-bit patterns.
    return raw(ifd, tag, isSigned ? 10 : 5, static_cast<uint32_t>(values.size()), std::move(data));
}

ExifBlockBuilder& ExifBlockBuilder::raw(int ifd, uint16_t tag, uint16_t format, uint32_t count,
                                        std::vector<uint8_t> data)
{
    // Entries are kept in call order; the same tag added twice is written twice.
    entries_.push_back({ifd, tag, format, count, std::move(data)});
    return *this;
}

std::vector<uint8_t> ExifBlockBuilder::tiff() const
{
    std::map<int, std::vector<const Entry*>> ifds;
    // Creating the key makes IFD 0 exist, and so be written, even when no entry targets it.
    ifds[kIfd0];
    for (const Entry& e : entries_)
        ifds[e.ifd].push_back(&e);
    const bool hasExif = ifds.count(kIfdExif) != 0;
    const bool hasGps = ifds.count(kIfdGps) != 0;
    // IFD 0 also holds the Exif and GPS pointer entries, so they must be in its count before
    // offsets are derived.
    const size_t ifd0Count = ifds[kIfd0].size() + (hasExif ? 1 : 0) + (hasGps ? 1 : 0);

    // A 2-byte entry count, 12 bytes per entry and a 4-byte next-IFD offset. One entry plus the
    // Exif pointer gives 2 + 24 + 4 = 30, so exifAt is 8 + 30 = 38.
    auto ifdSize = [](size_t count) { return 2 + 12 * count + 4; };
    const uint32_t ifd0At = 8;
    const uint32_t exifAt = ifd0At + static_cast<uint32_t>(ifdSize(ifd0Count));
    const uint32_t gpsAt = exifAt + (hasExif ? static_cast<uint32_t>(ifdSize(ifds[kIfdExif].size())) : 0);
    uint32_t dataAt = gpsAt + (hasGps ? static_cast<uint32_t>(ifdSize(ifds[kIfdGps].size())) : 0);

    std::vector<uint8_t> out;
    const uint8_t orderMark = order_ == 1 ? 'I' : 'M';
    out.push_back(orderMark);
    out.push_back(orderMark);
    put16(out, 42);
    // IFD 0 follows the 8-byte header directly: the byte-order mark, 42, and this offset.
    put32(out, ifd0At);
    std::vector<uint8_t> dataArea;

    auto writeEntry = [&](uint16_t tag, uint16_t format, uint32_t count, const std::vector<uint8_t>& data) {
        put16(out, tag);
        put16(out, format);
        put32(out, count);
        // Values of up to four bytes sit in the entry itself, left-aligned and zero-padded; longer
        // ones get an offset into the data area.
        if (data.size() <= 4) {
            std::vector<uint8_t> field = data;
            field.resize(4, 0);
            out.insert(out.end(), field.begin(), field.end());
        } else {
            put32(out, dataAt + static_cast<uint32_t>(dataArea.size()));
            dataArea.insert(dataArea.end(), data.begin(), data.end());
            // Keeps every value in the data area at an even offset.
            if (dataArea.size() % 2)
                dataArea.push_back(0);
        }
    };
    auto writeIfd = [&](int ifd, size_t count) {
        put16(out, static_cast<uint16_t>(count));
        for (const Entry* e : ifds[ifd])
            writeEntry(e->tag, e->format, e->count, e->data);
        // The pointer entries (34665 for the Exif IFD, 34853 for GPS) come after IFD 0's own
        // entries, as LONGs holding the precomputed offsets.
        if (ifd == kIfd0) {
            std::vector<uint8_t> pointer;
            if (hasExif) {
                put32(pointer, exifAt);
                writeEntry(34665, 4, 1, pointer);
                // Emptied so the GPS pointer does not append to the Exif offset.
                pointer.clear();
            }
            if (hasGps) {
                put32(pointer, gpsAt);
                writeEntry(34853, 4, 1, pointer);
            }
        }
        // A next-IFD offset of 0 ends the chain.
        put32(out, 0);
    };
    // Written in the same order IFD 0, Exif, GPS that produced exifAt, gpsAt and dataAt.
    writeIfd(kIfd0, ifd0Count);
    if (hasExif)
        writeIfd(kIfdExif, ifds[kIfdExif].size());
    if (hasGps)
        writeIfd(kIfdGps, ifds[kIfdGps].size());
    out.insert(out.end(), dataArea.begin(), dataArea.end());
    return out;
}

std::vector<uint8_t> ExifBlockBuilder::build() const
{
    // TIFF offsets stay relative to the start of the TIFF data, after these six bytes.
    std::vector<uint8_t> block = {'E', 'x', 'i', 'f', 0, 0};
    const std::vector<uint8_t> body = tiff();
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

} // namespace testing_support
