#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FourCCInt;

// Growable big-endian byte buffer with a byte and bit read position and a
// pending byte for bit-wise writing. Every box writes into one and parses from
// one; every read that would need a byte past the end throws std::out_of_range.
class BitStream
{
public:
    BitStream();
    explicit BitStream(const std::vector<std::uint8_t>& bytes);
    ~BitStream();

    BitStream(const BitStream&) = default;
    BitStream(BitStream&&) = default;
    BitStream& operator=(const BitStream&) = default;
    BitStream& operator=(BitStream&&) = default;

    std::uint32_t getByteOffset() const;
    void setByteOffset(std::uint32_t offset);
    bool isByteAligned() const;
    std::uint32_t getSize() const;
    void setSize(std::uint32_t newSize);
    std::vector<std::uint8_t>& getStorage();
    const std::vector<std::uint8_t>& getStorage() const;
    void reset();
    void clear();
    void skipBytes(std::uint32_t count);
    std::uint32_t getBytesLeft() const;
    void setByte(std::uint32_t position, std::uint8_t value);
    std::uint8_t getByte(std::uint32_t position) const;
    void extract(std::uint32_t begin, std::uint32_t end, BitStream& destination) const;

    void writeUInt8(std::uint8_t value);
    void writeUInt16(std::uint16_t value);
    void writeUInt24(std::uint32_t value);
    void writeUInt32(std::uint32_t value);
    void writeUInt64(std::uint64_t value);
    void writeBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t count, std::uint32_t offset = 0);
    // Writes the low `count` (0..64) bits of value, most significant first.
    void writeBits(std::uint64_t value, int count);
    void writeString(const std::string& text);
    void writeNullTerminatedString(const std::string& text);

    std::uint8_t readUInt8();
    std::uint16_t readUInt16();
    std::uint32_t readUInt24();
    std::uint32_t readUInt32();
    std::uint64_t readUInt64();
    void readBytes(std::vector<std::uint8_t>& destination, std::uint32_t count);
    // Reads `count` (0..64) bits, most significant first.
    std::uint64_t readBits(int count);
    void readString(std::string& destination, int count);
    void readStringAt(std::string& destination, int position, std::uint32_t count) const;
    void readNullTerminatedString(std::string& destination);
    std::uint32_t readExpGolomb();
    std::int32_t readSignedExpGolomb();
    // Cuts the next whole box (header included) into a stream of its own, one
    // level deeper than this one; throws std::runtime_error past
    // Limits::maxBoxDepth levels.
    BitStream readBox(FourCCInt& type);

private:
    std::uint8_t takeByte();
    void requireBytes(std::uint64_t begin, std::uint64_t count) const;

    std::vector<std::uint8_t> storage;
    std::uint32_t currByte = 0;
    std::uint32_t byteOffset = 0;
    std::uint32_t bitOffset = 0;
    std::uint32_t boxDepth = 0;
};

// Ceil(Log2(n)): the width of a syntax element whose values stay below n.
int ceilLog2(std::uint64_t n);
