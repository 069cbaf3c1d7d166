#include "heif/parser/AnnexBReader.h"

#include <stdexcept>

bool AnnexBReader::open(const std::string& fileName)
{
    stream.close();
    stream.clear();
    pendingZeros = 0;
    pendingOne = false;
    stream.open(fileName, std::ios::in | std::ios::binary);
    failed = !stream.good();
    return !failed;
}

bool AnnexBReader::isOpen() const
{
    return !failed;
}

int AnnexBReader::next()
{
    if (pendingZeros > 0) {
        --pendingZeros;
        return 0;
    }
    if (pendingOne) {
        pendingOne = false;
        return 0x01;
    }
    const int byte = stream.get();
    return byte == std::char_traits<char>::eof() ? -1 : byte;
}

bool AnnexBReader::readNalUnit(std::vector<std::uint8_t>& unit)
{
    unit.clear();
    if (failed) {
        return false;
    }
    int byte = next();
    if (byte < 0) {
        return false;
    }
    std::size_t zeros = 0;
    while (byte == 0) {
        ++zeros;
        unit.push_back(0);
        byte = next();
    }
    if (byte < 0) {
        // Nothing but zero bytes up to the end: padding, no unit.
        unit.clear();
        return false;
    }
    if (zeros < 2 || byte != 0x01) {
        throw std::runtime_error("Malformed start code in byte stream");
    }
    unit.push_back(0x01);
    const std::size_t payloadStart = unit.size();

    // Scan for the next start code; its zero bytes are kept for the next call.
    std::size_t run = 0;
    for (byte = next(); byte >= 0; byte = next()) {
        if (byte == 0x01 && run >= 2) {
            pendingZeros = run;
            pendingOne = true;
            break;
        }
        if (byte == 0) {
            ++run;
            continue;
        }
        unit.insert(unit.end(), run, 0);
        run = 0;
        unit.push_back(static_cast<std::uint8_t>(byte));
    }
    if (byte < 0) {
        // Zero bytes at the very end of the stream stay in the last unit.
        unit.insert(unit.end(), run, 0);
    }
    if (unit.size() == payloadStart) {
        throw std::runtime_error("No data in NAL unit after start code?");
    }
    return true;
}
