#pragma once

#include <cstdint>

class BitStream;

// Base of the entries of a sample group description box.
class SampleGroupEntry
{
public:
    virtual ~SampleGroupEntry() = default;

    // The bytes writeEntry appends.
    virtual std::uint32_t getSize() const = 0;
    virtual void writeEntry(BitStream& bitstr) const = 0;
    // Reads the entry from a stream that holds exactly its bytes.
    virtual void parseEntry(BitStream& bitstr) = 0;
};
