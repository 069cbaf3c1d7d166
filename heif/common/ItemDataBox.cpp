/*
 * Keeps the item bytes of an 'idat' box in one growable buffer. addData appends bytes and returns
 * where they start, readBytes copies out a range it has checked, and writeBox and parseBox move
 * the whole buffer to and from a bit stream.
 */
#include "heif/common/ItemDataBox.h"

#include <stdexcept>

ItemDataBox::ItemDataBox()
    : Box(FourCCInt("idat"))
{
}

std::uint32_t ItemDataBox::addData(const std::vector<std::uint8_t>& bytes)
{
    // The offset is the buffer size before the append. Adding 3 bytes to a 10-byte buffer returns
    // 10.
    const auto offset = static_cast<std::uint32_t>(data.size());
    data.insert(data.end(), bytes.begin(), bytes.end());
    return offset;
}

void ItemDataBox::readBytes(std::vector<std::uint8_t>& destination, std::uint64_t offset, std::uint64_t length) const
{
    // Testing the offset first keeps data.size() - offset from wrapping. With size 10 and offset
    // 8, a length of 3 is rejected because 3 > 2.
    if (offset > data.size() || length > data.size() - offset) {
        throw std::out_of_range("ItemDataBox::readBytes: range past the end of the data");
    }
    const auto first = data.begin() + static_cast<std::ptrdiff_t>(offset);
    destination.insert(destination.end(), first, first + static_cast<std::ptrdiff_t>(length));
}

void ItemDataBox::writeBox(BitStream& bitstr)
{
    // An empty buffer produces no box at all, not even a header.
    if (data.empty()) {
        return;
    }
    writeBoxHeader(bitstr);
    bitstr.writeBytes(data, static_cast<std::uint32_t>(data.size()));
    updateSize(bitstr);
}

void ItemDataBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    bitstr.readBytes(data, bitstr.getBytesLeft());
}
