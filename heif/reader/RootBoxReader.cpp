/*
 * Reads top-level box headers and box bytes from a stream, bounding every read by the input end
 * given at construction. readHeader parses an 8- or 16-byte header and leaves the stream just
 * after it. load, loadPrefix and skip then take that header, copy at most the bytes that exist
 * through boxEnd and readBytes, and move the stream past the box so that the next readHeader finds
 * the following box. Every failure is thrown as a FILE_READ_ERROR exception.
 */
#include "heif/reader/RootBoxReader.h"

#include "heif/common/Limits.h"
#include "heif/reader/ImageFileReaderInterface.h"

#include <array>

namespace {

using Exception = ImageFileReaderInterface::FileReaderException;

// Each read failure in this file ends here, so they all carry the same status code.
[[noreturn]] void failRead()
{
    throw Exception(ImageFileReaderInterface::FILE_READ_ERROR);
}

// Assembles the first count bytes most significant first; for 00 00 01 02 and count 4 the result
// is 258. Counts above 8 would shift earlier bytes out.
std::uint64_t bigEndian(const std::uint8_t* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

}  // namespace

RootBoxReader::RootBoxReader(std::istream& in, std::uint64_t end)
    : input(in)
    , inputEnd(end)
{
}

// Seeks to the end to learn its position, then back to where the caller was. A stream that cannot
// report positions fails as a read error.
std::uint64_t RootBoxReader::measureEnd(std::istream& in)
{
    const std::istream::pos_type here = in.tellg();
    if (here < 0) {
        failRead();
    }
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    if (end < 0 || !in) {
        failRead();
    }
    return static_cast<std::uint64_t>(end);
}

RootBoxReader::Header RootBoxReader::readHeader()
{
    Header header;
    const std::istream::pos_type position = input.tellg();
    if (position < 0) {
        failRead();
    }
    header.start = static_cast<std::uint64_t>(position);

    std::array<std::uint8_t, 16> bytes{};
    if (!input.read(reinterpret_cast<char*>(bytes.data()), 8)) {
        failRead();
    }
    header.size = bigEndian(bytes.data(), 4);
    header.type.assign(reinterpret_cast<const char*>(bytes.data() + 4), 4);
    std::uint64_t headerLength = 8;
    // Size 1 is an escape: the real size follows as a 64-bit field, which makes the header 16
    // bytes long.
    if (header.size == 1) {
        if (!input.read(reinterpret_cast<char*>(bytes.data() + 8), 8)) {
            failRead();
        }
        header.size = bigEndian(bytes.data() + 8, 8);
        headerLength = 16;
    } else if (header.size == 0) {
        // Size 0: the box covers everything from its start to the input end.
        header.size = inputEnd - header.start;
    }
    // A box smaller than its own header would read the next one from inside it.
    if (header.size < headerLength) {
        failRead();
    }
    return header;
}

std::uint64_t RootBoxReader::boxEnd(const Header& header) const
{
    // Clamps the declared size to what remains. A header at 100 that declares 2^62 bytes in a
    // 120-byte input ends at 120. A start at or past the end gives the start itself.
    const std::uint64_t left = header.start < inputEnd ? inputEnd - header.start : 0;
    return header.start + (header.size < left ? header.size : left);
}

void RootBoxReader::readBytes(std::uint64_t position, std::uint64_t count, BitStream& box)
{
    // Checked before the vector is built, so an oversized count fails without allocating.
    if (count > Limits::maxAllocationBytes) {
        failRead();
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    input.seekg(static_cast<std::streamoff>(position));
    if (!input.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count))) {
        failRead();
    }
    box = BitStream(bytes);
}

void RootBoxReader::load(const Header& header, BitStream& box)
{
    const std::uint64_t end = boxEnd(header);
    readBytes(header.start, end - header.start, box);
    input.seekg(static_cast<std::streamoff>(end));
}

void RootBoxReader::loadPrefix(const Header& header, std::uint32_t count, BitStream& box)
{
    box = BitStream();
    // The box is emptied first, so a box smaller than count yields an empty stream, while the
    // input still moves past the box.
    if (header.size >= count) {
        // A prefix that runs past the end of the input fails like a short header.
        if (header.start + count > inputEnd) {
            failRead();
        }
        readBytes(header.start, count, box);
    }
    skip(header);
}

void RootBoxReader::skip(const Header& header)
{
    input.seekg(static_cast<std::streamoff>(boxEnd(header)));
}
