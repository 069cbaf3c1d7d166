#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Builds EXIF blocks ("Exif", two NULs, a TIFF structure) for tests: IFD 0,
// and an EXIF and a GPS IFD (libexif numbers 2 and 3) whose pointers are
// added to IFD 0 when they have entries. Values longer than four bytes go to
// a data area after the directories; entries keep the order they were added.
class ExifBlockBuilder {
public:
    static constexpr int kIfd0 = 0;
    static constexpr int kIfdExif = 2;
    static constexpr int kIfdGps = 3;

    // 0 Motorola ("MM"), 1 Intel ("II").
    explicit ExifBlockBuilder(uint8_t byteOrder) : order_(byteOrder) {}

    // Text with one NUL appended (count = length + 1).
    ExifBlockBuilder& ascii(int ifd, uint16_t tag, const std::string& text);
    ExifBlockBuilder& undefined(int ifd, uint16_t tag, const std::string& bytes);
    ExifBlockBuilder& bytes(int ifd, uint16_t tag, const std::vector<uint8_t>& values);
    ExifBlockBuilder& shorts(int ifd, uint16_t tag, const std::vector<uint16_t>& values);
    ExifBlockBuilder& longs(int ifd, uint16_t tag, const std::vector<uint32_t>& values);
    ExifBlockBuilder& rationals(int ifd, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& values,
                                bool isSigned = false);
    // Any format and count over the given value bytes (already in the byte order).
    ExifBlockBuilder& raw(int ifd, uint16_t tag, uint16_t format, uint32_t count, std::vector<uint8_t> data);

    // The block with its "Exif\0\0" signature; TIFF offsets count from byte 6.
    std::vector<uint8_t> build() const;
    // The TIFF structure alone.
    std::vector<uint8_t> tiff() const;

    void putBytes(std::vector<uint8_t>& out, uint32_t value, int size) const;
    void put16(std::vector<uint8_t>& out, uint16_t value) const;
    void put32(std::vector<uint8_t>& out, uint32_t value) const;

private:
    struct Entry {
        int ifd;
        uint16_t tag;
        uint16_t format;
        uint32_t count;
        std::vector<uint8_t> data;
    };

    uint8_t order_;
    std::vector<Entry> entries_;
};

} // namespace testing_support
