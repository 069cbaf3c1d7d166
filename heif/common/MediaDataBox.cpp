/*
 * Builds an 'mdat' box in memory. The header is written once at construction, and each add appends
 * bytes and rewrites the size, so the storage always holds a complete box. addNalData turns NAL
 * units separated by start codes into units prefixed with their 4-byte length. Each add records
 * its offset and length in parallel lists.
 */
#include "heif/common/MediaDataBox.h"

namespace {

struct StartCode
{
    std::size_t begin;  // its first 0 byte
    std::size_t end;    // just after its 1 byte
};

// The next byte 1 after at least two 0 bytes, at or after `from`; all the 0
// bytes before the 1 belong to it.
bool findStartCode(const std::vector<std::uint8_t>& buffer, std::size_t from, StartCode& found)
{
    // Starting at from + 2 keeps i - 2 at or after `from`. For example, with buffer 00 00 00 01 65
    // and from 0, the match is at i = 3, begin walks back to 0, and end is 4.
    for (std::size_t i = from + 2; i < buffer.size(); ++i) {
        if (buffer[i] == 1 && buffer[i - 1] == 0 && buffer[i - 2] == 0) {
            std::size_t begin = i - 2;
            while (begin > from && buffer[begin - 1] == 0) {
                --begin;
            }
            found = {begin, i + 1};
            return true;
        }
    }
    return false;
}

}  // namespace

MediaDataBox::MediaDataBox()
    : Box(FourCCInt("mdat"))
{
    // The header goes in first, so every offset an add returns counts from the start of the box.
    writeBoxHeader(data);
    updateSize(data);
}

const std::vector<std::uint8_t>& MediaDataBox::getStorage() const
{
    return data.getStorage();
}

std::uint32_t MediaDataBox::addData(const std::vector<std::uint8_t>& bytes)
{
    const std::uint32_t offset = data.getSize();
    data.writeBytes(bytes, static_cast<std::uint32_t>(bytes.size()));
    dataOffsets.push_back(offset);
    dataLengths.push_back(static_cast<std::uint32_t>(bytes.size()));
    updateSize(data);
    return offset;
}

std::uint32_t MediaDataBox::addNalData(const std::vector<std::vector<std::uint8_t>>& buffers)
{
    const std::uint32_t offset = data.getSize();
    std::uint32_t total = 0;
    for (const auto& buffer : buffers) {
        StartCode current{};
        if (!findStartCode(buffer, 0, current)) {
            // A buffer with no start code adds nothing.
            continue;
        }
        while (true) {
            StartCode next{};
            const bool more = findStartCode(buffer, current.end, next);
            // A unit runs up to the first zero of the next start code, so the zeros that lead that
            // code are not copied into it.
            const std::size_t end = more ? next.begin : buffer.size();
            const auto length = static_cast<std::uint32_t>(end - current.end);
            data.writeUInt32(length);
            data.writeBytes(buffer, length, static_cast<std::uint32_t>(current.end));
            // The total also counts each unit's 4-byte length field.
            total += length + 4;
            if (!more) {
                break;
            }
            current = next;
        }
    }
    dataOffsets.push_back(offset);
    dataLengths.push_back(total);
    updateSize(data);
    return offset;
}

void MediaDataBox::writeBox(BitStream& bitstr)
{
    // The storage already holds the header with its size, so it is copied unchanged.
    bitstr.writeBytes(data.getStorage(), data.getSize());
}

void MediaDataBox::parseBox(BitStream& /*bitstr*/)
{
}
