/*
 * Turns a HEIF Exif item into a block that starts with the six-byte Exif signature. The item's
 * leading offset is followed when it reaches a TIFF header; otherwise the signature is searched
 * for.
 */
#include "exif/ExifItemBlock.h"

#include "exif/ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kSignature[] = {'E', 'x', 'i', 'f', '\0', '\0'};
constexpr size_t kOffsetField = 4;
constexpr size_t kTiffHeader = 8;

bool isTiffHeader(const uint8_t* p)
{
    if (p[0] == 'M' && p[1] == 'M')
        return ReadUInt16Motorola(p + 2) == 42;
    if (p[0] == 'I' && p[1] == 'I')
        return ReadUInt16Intel(p + 2) == 42;
    return false;
}

std::string withSignature(const uint8_t* tiff, size_t size)
{
    std::string block(kSignature, sizeof kSignature);
    block.append(reinterpret_cast<const char*>(tiff), size);
    return block;
}

} // namespace

std::string ExifBlockFromItem(const std::vector<uint8_t>& item)
{
    if (item.size() >= kOffsetField) {
        // Widened to 64 bits so that an offset of 0xFFFFFFFF plus 4 cannot wrap and pass the size
        // check.
        const uint64_t tiff = kOffsetField + uint64_t{ReadUInt32Motorola(item.data())};
        if (tiff <= item.size() && item.size() - tiff >= kTiffHeader && isTiffHeader(item.data() + tiff))
            return withSignature(item.data() + tiff, item.size() - tiff);
    }
    // Fallback: the block runs from the first signature to the item's end.
    const auto found = std::search(item.begin(), item.end(), std::begin(kSignature), std::end(kSignature),
                                   [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
    if (found != item.end())
        return std::string(found, item.end());
    std::puts("can not find \"EXIF\" ");
    return {};
}
