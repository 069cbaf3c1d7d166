#pragma once

#include "heif/common/BitStream.h"

#include <cstdint>
#include <istream>
#include <string>

// Reads the boxes at the top level of a file from an input stream. Nothing is
// allocated on the strength of a declared size alone: a box is loaded with at
// most the bytes that are left in the input, and skipping a box past the end
// stops at the end, so a file and the same bytes in memory read alike.
class RootBoxReader
{
public:
    struct Header
    {
        std::string type;
        std::uint64_t start = 0;  // stream position of the size field
        std::uint64_t size = 0;   // whole box, header included
    };

    // `inputEnd` is the stream position one past the last byte.
    RootBoxReader(std::istream& input, std::uint64_t inputEnd);

    // Reads the header at the current position. Code 2 when it cannot be read
    // or declares fewer bytes than the header itself. A size of 0 means the
    // box runs to the end of the input.
    Header readHeader();
    // The box's bytes, header included; a box cut short by the end of the
    // input gives the bytes that are there. Leaves the stream after the box.
    void load(const Header& header, BitStream& box);
    // Only the first `count` bytes (none when the box is smaller). Leaves the
    // stream after the box.
    void loadPrefix(const Header& header, std::uint32_t count, BitStream& box);
    // Leaves the stream after the box, or at the end of the input.
    void skip(const Header& header);

    static std::uint64_t measureEnd(std::istream& input);

private:
    std::uint64_t boxEnd(const Header& header) const;
    void readBytes(std::uint64_t position, std::uint64_t count, BitStream& box);

    std::istream& input;
    std::uint64_t inputEnd;
};
