/*
 * Decodes one 12-byte IFD entry from a byte block. ReadRawIfdEntry converts the four fields from
 * the given byte order. ParseIfdEntry then checks that the entry lies in the block, gets the
 * format's width, and finds the values either in the entry's last four bytes or at tiffBase plus
 * the offset. copyValues fills the entry's variant by format, reading multi-byte values one at a
 * time in the byte order. Failures mark the tag invalid instead of throwing.
 */
#include "exif/IfdEntryParser.h"

#include "exif/ByteOrder.h"

#include <string>
#include <vector>

namespace {

constexpr uint64_t kEntrySize = 12;
constexpr uint64_t kInlineBytes = 4;

template <typename T, typename Read>
void readValues(IfdEntry& entry, const uint8_t* values, uint32_t width, Read read)
{
    std::vector<T> out;
    out.reserve(entry.count);
    // The index is 64-bit, so i * width cannot wrap, and the caller has already checked count *
    // width against the block.
    for (uint64_t i = 0; i < entry.count; ++i)
        out.push_back(read(values + i * width));
    entry.values() = std::move(out);
}

void copyValues(IfdEntry& entry, const uint8_t* values, uint8_t byteOrder)
{
    switch (entry.format()) {
    case IfdEntry::Byte:
    case IfdEntry::SByte:
        // Single-byte values are copied as stored, because byte order does not apply to them.
        entry.values() = std::vector<uint8_t>(values, values + entry.count);
        break;
    case IfdEntry::Ascii:
    case IfdEntry::Undefined:
        entry.values() = std::string(reinterpret_cast<const char*>(values), entry.count);
        break;
    case IfdEntry::Short:
    case IfdEntry::SShort:
        readValues<uint16_t>(entry, values, 2, [byteOrder](const uint8_t* p) { return ReadUInt16(p, byteOrder); });
        break;
    case IfdEntry::Long:
    case IfdEntry::SLong:
        readValues<uint32_t>(entry, values, 4, [byteOrder](const uint8_t* p) { return ReadUInt32(p, byteOrder); });
        break;
    // Only RATIONAL and SRATIONAL reach this branch, because unknown formats, FLOAT and DOUBLE are
    // rejected or returned before copyValues is called.
    default:
        readValues<uint64_t>(entry, values, 8, [byteOrder](const uint8_t* p) { return ReadRational(p, byteOrder); });
        break;
    }
}

} // namespace

RawIfdEntry ReadRawIfdEntry(const uint8_t* entry, uint8_t byteOrder)
{
    RawIfdEntry raw;
    raw.tag = ReadUInt16(entry, byteOrder);
    raw.format = ReadUInt16(entry + 2, byteOrder);
    raw.count = ReadUInt32(entry + 4, byteOrder);
    raw.valueOrOffset = ReadUInt32(entry + 8, byteOrder);
    return raw;
}

IfdEntry ParseIfdEntry(const uint8_t* block, uint64_t entryPosition, uint8_t byteOrder, uint64_t tiffBase,
                       uint64_t blockLength)
{
    IfdEntry entry;
    // The subtraction runs only once entryPosition <= blockLength holds, so it cannot underflow.
    // For example, position 12 in a 23-byte block leaves 11 bytes and fails.
    if (block == nullptr || entryPosition > blockLength || blockLength - entryPosition < kEntrySize)
        return entry;

    const uint8_t* field = block + entryPosition;
    const RawIfdEntry raw = ReadRawIfdEntry(field, byteOrder);
    entry.tag = raw.tag;
    entry.count = raw.count;
    entry.valueOrOffset = raw.valueOrOffset;
    const uint32_t width = IfdEntry::valueSize(raw.format);
    if (width == 0) {
        entry.markInvalid();
        return entry;
    }
    // The format is set only after its width is known to be nonzero, so an unknown format keeps
    // kNoFormat. It is set before the bounds check, so an entry whose values lie outside the block
    // still reports its format, with an empty container.
    entry.setFormat(raw.format);
    // These formats return before any bounds check, so their count and offset are never tested
    // against the block.
    if (raw.format == IfdEntry::Float || raw.format == IfdEntry::Double)
        return entry;

    // 64-bit sums: a count near 2^32 times eight, or an offset near 2^32,
    // must not wrap into the block.
    const uint64_t total = uint64_t{raw.count} * width;
    const uint8_t* values = nullptr;
    // For example, two SHORTs or one LONG (4 bytes) are read from field + 8, while a single
    // RATIONAL (8 bytes) always goes through the offset.
    if (total <= kInlineBytes) {
        values = field + 8;
    } else if (tiffBase <= blockLength && raw.valueOrOffset <= blockLength - tiffBase
               && total <= blockLength - tiffBase - raw.valueOrOffset) {
        values = block + tiffBase + raw.valueOrOffset;
    }

    if (values != nullptr)
        copyValues(entry, values, byteOrder);
    else
        entry.markInvalid();

    // Text ends in one NUL that is not part of it; a binary value's last
    // byte is its own, whatever it is.
    if (raw.format == IfdEntry::Ascii) {
        // std::get cannot throw here, because setFormat(Ascii) installed a string and copyValues
        // only replaces it with another string.
        std::string& text = std::get<std::string>(entry.values());
        if (!text.empty() && text.back() == '\0')
            text.pop_back();
    }
    return entry;
}
