#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// One parsed entry of a TIFF image file directory. Tag 255 marks an entry
// that could not be read; format 255 means none. The values' kind follows the
// format: bytes (BYTE, SBYTE), text (ASCII, UNDEFINED), 16-bit (SHORT,
// SSHORT), 32-bit (LONG, SLONG) or rationals (RATIONAL, SRATIONAL; numerator
// in the low half); FLOAT and DOUBLE keep no values. Signed formats keep the
// bit patterns of their unsigned twins.
class IfdEntry {
public:
    static constexpr uint16_t kInvalidTag = 255;
    static constexpr uint16_t kNoFormat = 255;

    enum Format : uint16_t {
        Byte = 1,
        Ascii = 2,
        Short = 3,
        Long = 4,
        Rational = 5,
        SByte = 6,
        Undefined = 7,
        SShort = 8,
        SLong = 9,
        SRational = 10,
        Float = 11,
        Double = 12,
    };

    using Values = std::variant<std::monostate, std::vector<uint8_t>, std::string, std::vector<uint16_t>,
                                std::vector<uint32_t>, std::vector<uint64_t>>;

    // Bytes one value of the format takes; 0 for an unknown format.
    static uint32_t valueSize(uint16_t format);

    uint16_t tag = kInvalidTag;
    uint32_t valueOrOffset = 0;
    uint32_t count = 0;

    bool isValid() const { return tag != kInvalidTag; }
    void markInvalid() { tag = kInvalidTag; }

    uint16_t format() const { return format_; }
    // Drops the old values and starts empty ones of the new format's kind.
    void setFormat(uint16_t format);

    // The values; empty when the entry holds another kind.
    const std::vector<uint8_t>& bytes() const;
    const std::string& text() const;
    const std::vector<uint16_t>& shorts() const;
    const std::vector<uint32_t>& longs() const;
    const std::vector<uint64_t>& rationals() const;

    Values& values() { return values_; }

private:
    uint16_t format_ = kNoFormat;
    Values values_;
};
