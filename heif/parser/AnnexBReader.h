#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Cuts an Annex B byte stream read from a file into NAL units, each kept with
// its start code. A start code is two or more zero bytes and 0x01; zero bytes
// in front of the next start code belong to it, not to the unit before.
class AnnexBReader
{
public:
    bool open(const std::string& fileName);
    bool isOpen() const;

    // Replaces unit with the next NAL unit. False at the end of the stream.
    // Throws std::runtime_error for bytes that do not form a start code and for
    // a start code with no unit after it.
    bool readNalUnit(std::vector<std::uint8_t>& unit);

private:
    int next();

    std::ifstream stream;
    // The next start code, read while looking for the end of the last unit.
    std::size_t pendingZeros = 0;
    bool pendingOne = false;
    bool failed = true;
};
