/*
 * Holds a byte buffer with one read cursor, byteOffset plus bitOffset within the current byte, and
 * appends writes to its end, most significant byte and bit first. Byte-level readers move only
 * byteOffset, while readBits moves both, so the two mix correctly only on a byte boundary.
 * bitOffset is also shared with writeBits, which gathers bits in currByte and pushes a byte only
 * once eight are complete; the other writers append at once. Reads past the data raise
 * std::out_of_range, and reads that fail part way keep what they already consumed. readBox cuts
 * nested ISO BMFF boxes out as new streams and counts their depth against Limits::maxBoxDepth.
 */
#include "heif/common/BitStream.h"

#include "heif/common/FourCCInt.h"
#include "heif/common/Limits.h"
#include "heif/common/LogStream.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Box header pieces: a 32-bit size plus a four-character type, the 64-bit largesize used when size
// is 1, and the 16-byte usertype of a uuid box.
constexpr std::uint32_t plainHeaderLength = 8;
constexpr std::uint32_t largeSizeLength = 8;
constexpr std::uint32_t userTypeLength = 16;
constexpr int maxBitCount = 64;
constexpr int maxExpGolombZeros = 32;

// Zero is allowed, so readBits(0) returns 0 without touching the data; readExpGolomb relies on
// this for the one-bit code 1.
void checkBitCount(int count)
{
    if (count < 0 || count > maxBitCount) {
        throw std::out_of_range("BitStream: bit count out of range");
    }
}

}  // namespace

BitStream::BitStream() = default;

BitStream::BitStream(const std::vector<std::uint8_t>& bytes)
    : storage(bytes)
{
}

BitStream::~BitStream() = default;

std::uint32_t BitStream::getByteOffset() const
{
    return byteOffset;
}

// No bounds check here. getBytesLeft then returns 0, and the readers throw if the offset is past
// the end.
void BitStream::setByteOffset(std::uint32_t offset)
{
    byteOffset = offset;
}

bool BitStream::isByteAligned() const
{
    return bitOffset == 0;
}

std::uint32_t BitStream::getSize() const
{
    return static_cast<std::uint32_t>(storage.size());
}

void BitStream::setSize(std::uint32_t newSize)
{
    storage.resize(newSize);
}

std::vector<std::uint8_t>& BitStream::getStorage()
{
    return storage;
}

const std::vector<std::uint8_t>& BitStream::getStorage() const
{
    return storage;
}

// Rewinds the read cursor and drops any pending writeBits bits. Storage and boxDepth are kept.
void BitStream::reset()
{
    currByte = 0;
    byteOffset = 0;
    bitOffset = 0;
}

// byteOffset keeps its value, so reset is needed as well before the stream is read again.
void BitStream::clear()
{
    storage.clear();
}

void BitStream::requireBytes(std::uint64_t begin, std::uint64_t count) const
{
    // begin is checked first and count is compared against size - begin, so begin + count never
    // overflows. A zero count at the very end passes.
    if (begin > storage.size() || count > storage.size() - begin) {
        throw std::out_of_range("BitStream: range past the end of the data");
    }
}

void BitStream::skipBytes(std::uint32_t count)
{
    requireBytes(byteOffset, count);
    byteOffset += count;
}

std::uint32_t BitStream::getBytesLeft() const
{
    const std::uint32_t total = getSize();
    return byteOffset >= total ? 0 : total - byteOffset;
}

void BitStream::setByte(std::uint32_t position, std::uint8_t value)
{
    storage.at(position) = value;
}

std::uint8_t BitStream::getByte(std::uint32_t position) const
{
    return storage.at(position);
}

void BitStream::extract(std::uint32_t begin, std::uint32_t end, BitStream& destination) const
{
    if (end < begin) {
        throw std::out_of_range("BitStream::extract: end before begin");
    }
    // end == begin copies nothing and still resets destination. The destination's boxDepth is not
    // changed.
    requireBytes(begin, end - begin);
    destination.storage.assign(storage.begin() + begin, storage.begin() + end);
    destination.reset();
}

void BitStream::writeUInt8(std::uint8_t value)
{
    storage.push_back(value);
}

void BitStream::writeUInt16(std::uint16_t value)
{
    // Big-endian, high byte first; the wider writers are built from this one.
    writeUInt8(static_cast<std::uint8_t>(value >> 8));
    writeUInt8(static_cast<std::uint8_t>(value));
}

void BitStream::writeUInt24(std::uint32_t value)
{
    writeUInt8(static_cast<std::uint8_t>(value >> 16));
    writeUInt16(static_cast<std::uint16_t>(value));
}

void BitStream::writeUInt32(std::uint32_t value)
{
    writeUInt16(static_cast<std::uint16_t>(value >> 16));
    writeUInt16(static_cast<std::uint16_t>(value));
}

void BitStream::writeUInt64(std::uint64_t value)
{
    writeUInt32(static_cast<std::uint32_t>(value >> 32));
    writeUInt32(static_cast<std::uint32_t>(value));
}

void BitStream::writeBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t count, std::uint32_t offset)
{
    // Written as count > size - offset so that offset + count cannot overflow.
    if (offset > bytes.size() || count > bytes.size() - offset) {
        throw std::out_of_range("BitStream::writeBytes: range past the end of the source");
    }
    storage.insert(storage.end(), bytes.begin() + offset, bytes.begin() + offset + count);
}

void BitStream::writeBits(std::uint64_t value, int count)
{
    checkBitCount(count);
    // Only the low count bits of value are used. For example, with bitOffset 5 and count 6, three
    // bits fill the low end of currByte, which is pushed, and the last three start the next byte
    // at its top. A partial byte stays in currByte, not in storage, until later bits complete it.
    while (count > 0) {
        const int free = 8 - static_cast<int>(bitOffset);
        const int take = std::min(free, count);
        const int rest = count - take;
        // take never exceeds 8, so the 32-bit mask shift is defined.
        const auto bits = static_cast<std::uint32_t>((value >> rest) & ((1u << take) - 1));
        currByte |= bits << (free - take);
        bitOffset += static_cast<std::uint32_t>(take);
        count = rest;
        if (bitOffset == 8) {
            storage.push_back(static_cast<std::uint8_t>(currByte));
            currByte = 0;
            bitOffset = 0;
        }
    }
}

void BitStream::writeString(const std::string& text)
{
    // An empty string logs a warning and writes nothing, whereas writeNullTerminatedString still
    // writes the terminator for one.
    if (text.empty()) {
        logWarning() << "BitStream::writeString called for zero-length string." << std::endl;
        return;
    }
    storage.insert(storage.end(), text.begin(), text.end());
}

void BitStream::writeNullTerminatedString(const std::string& text)
{
    storage.insert(storage.end(), text.begin(), text.end());
    storage.push_back(0);
}

std::uint8_t BitStream::takeByte()
{
    // at() throws std::out_of_range before byteOffset moves.
    const std::uint8_t value = storage.at(byteOffset);
    ++byteOffset;
    return value;
}

std::uint8_t BitStream::readUInt8()
{
    return takeByte();
}

std::uint16_t BitStream::readUInt16()
{
    // If the second byte is missing, the first one stays consumed.
    std::uint16_t value = takeByte();
    value = static_cast<std::uint16_t>((value << 8) | takeByte());
    return value;
}

std::uint32_t BitStream::readUInt24()
{
    std::uint32_t value = 0;
    for (int i = 0; i < 3; ++i) {
        value = (value << 8) | takeByte();
    }
    return value;
}

std::uint32_t BitStream::readUInt32()
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | takeByte();
    }
    return value;
}

std::uint64_t BitStream::readUInt64()
{
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = (value << 8) | takeByte();
    }
    return value;
}

void BitStream::readBytes(std::vector<std::uint8_t>& destination, std::uint32_t count)
{
    requireBytes(byteOffset, count);
    destination.insert(destination.end(), storage.begin() + byteOffset, storage.begin() + byteOffset + count);
    byteOffset += count;
}

std::uint64_t BitStream::readBits(int count)
{
    checkBitCount(count);
    std::uint64_t result = 0;
    while (count > 0) {
        // at() throws std::out_of_range at the end of the data, and bits already taken by this
        // call stay consumed.
        const std::uint8_t current = storage.at(byteOffset);
        const int left = 8 - static_cast<int>(bitOffset);
        const int take = std::min(left, count);
        // Shifts the unread bits of the byte down and masks take of them. For example, with
        // bitOffset 2 and count 3, left is 6 and the result is (current >> 3) & 7.
        const std::uint32_t bits = (static_cast<std::uint32_t>(current) >> (left - take)) & ((1u << take) - 1);
        result = (result << take) | bits;
        bitOffset += static_cast<std::uint32_t>(take);
        count -= take;
        if (bitOffset == 8) {
            bitOffset = 0;
            ++byteOffset;
        }
    }
    return result;
}

void BitStream::readString(std::string& destination, int count)
{
    // A count of zero or less leaves the string empty.
    destination.clear();
    for (int i = 0; i < count; ++i) {
        destination.push_back(static_cast<char>(takeByte()));
    }
}

void BitStream::readStringAt(std::string& destination, int position, std::uint32_t count) const
{
    if (position < 0) {
        throw std::out_of_range("BitStream::readStringAt: negative position");
    }
    requireBytes(static_cast<std::uint64_t>(position), count);
    const auto first = storage.begin() + position;
    destination.assign(first, first + count);
}

void BitStream::readNullTerminatedString(std::string& destination)
{
    destination.clear();
    // The terminator is consumed but not stored. Data that ends without one throws
    // std::out_of_range and leaves the text read so far in destination.
    for (std::uint8_t value = takeByte(); value != 0; value = takeByte()) {
        destination.push_back(static_cast<char>(value));
    }
}

std::uint32_t BitStream::readExpGolomb()
{
    int zeros = 0;
    while (readBits(1) == 0) {
        ++zeros;
        // A 32-bit value never needs 32 leading zeros; more would overflow.
        if (zeros >= maxExpGolombZeros) {
            throw std::out_of_range("BitStream::readExpGolomb: code longer than 32 bits");
        }
    }
    // For example, bits 00101 give zeros 2 and suffix 01, so 1 + (4 - 1) = 4; zeros 0 reads no
    // suffix and gives 0. With at most 31 zeros the largest value is (2^31 - 1) + (2^31 - 1) =
    // 2^32 - 2, which fits.
    const auto suffix = static_cast<std::uint32_t>(readBits(zeros));
    return suffix + ((1u << zeros) - 1);
}

std::int32_t BitStream::readSignedExpGolomb()
{
    const std::uint32_t code = readExpGolomb();
    // Maps codes 1, 2, 3, 4 to 1, -1, 2, -2. The 64-bit sum keeps code + 1 from wrapping, and the
    // largest possible code, 2^32 - 2, halves to 2^31 - 1, which fits int32.
    const auto half = static_cast<std::int32_t>((static_cast<std::uint64_t>(code) + 1) >> 1);
    return (code & 1u) ? half : -half;
}

BitStream BitStream::readBox(FourCCInt& type)
{
    // The returned stream holds the whole box, header included, so the child's reader starts again
    // at the size field.
    const std::uint32_t headerStart = byteOffset;
    const std::uint32_t size = readUInt32();
    type = FourCCInt(readUInt32());

    std::uint64_t headerLength = plainHeaderLength;
    std::uint64_t length = size;
    // For size 1, the real length is the 64-bit largesize after the type, and the header grows to
    // 16 bytes.
    if (size == 1) {
        length = readUInt64();
        headerLength += largeSizeLength;
    } else if (size == 0) {
        // Size 0: the box runs to the end of the enclosing data.
        length = getSize() - headerStart;
    }
    // A uuid box must also hold its 16-byte usertype, so a plain uuid box needs at least 24 bytes.
    // Those bytes are counted here but not read.
    if (type == FourCCInt("uuid")) {
        headerLength += userTypeLength;
    }

    // headerStart lies within the data because the header reads above succeeded. A length shorter
    // than its own header, or one that runs past the end, is refused.
    const std::uint64_t available = getSize() - headerStart;
    if (length < headerLength || length > available) {
        // Leave nothing to read so that a caller's child loop cannot spin.
        byteOffset = getSize();
        throw std::out_of_range("BitStream::readBox: box size does not fit the data");
    }

    if (boxDepth >= Limits::maxBoxDepth) {
        // At the depth limit the parent's cursor still skips the whole box before the throw, so a
        // caller that catches the error can go on to the next sibling.
        byteOffset = headerStart + static_cast<std::uint32_t>(length);
        throw std::runtime_error("BitStream::readBox: boxes nested too deep");
    }
    BitStream box;
    // Each child carries its parent's depth plus one.
    box.boxDepth = boxDepth + 1;
    // length is no larger than getSize() at this point, so the 32-bit casts keep its value.
    box.storage.assign(storage.begin() + headerStart, storage.begin() + headerStart + static_cast<std::uint32_t>(length));
    byteOffset = headerStart + static_cast<std::uint32_t>(length);
    return box;
}

// The smallest b with 2^b >= n: 0 for n of 0 or 1, 3 for 5, and 64 for anything above 2^63.
int ceilLog2(std::uint64_t n)
{
    int b = 0;
    while (b < 64 && (std::uint64_t{1} << b) < n) {
        ++b;
    }
    return b;
}
