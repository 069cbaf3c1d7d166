/*
 * Writes and reads the location only when flags bit 0 is clear; with the bit set, the box is just
 * the full box header.
 */
#include "heif/common/DataEntryUrlBox.h"

namespace {

// Flags bit 0.
constexpr std::uint32_t selfContainedFlag = 1;

}  // namespace

DataEntryUrlBox::DataEntryUrlBox()
    : DataEntryBox(FourCCInt("url "), 0, 0)
{
}

void DataEntryUrlBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    if ((getFlags() & selfContainedFlag) == 0) {
        bitstr.writeNullTerminatedString(location);
    }
    updateSize(bitstr);
}

void DataEntryUrlBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    // With the flag set, nothing past the header is read and location keeps its earlier value.
    if ((getFlags() & selfContainedFlag) == 0) {
        bitstr.readNullTerminatedString(location);
    }
}
