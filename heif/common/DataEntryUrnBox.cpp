/*
 * Writes the name and then the location as zero-terminated strings after the full box header, and
 * parseBox reads them back in that order.
 */
#include "heif/common/DataEntryUrnBox.h"

DataEntryUrnBox::DataEntryUrnBox()
    : DataEntryBox(FourCCInt("urn "), 0, 0)
{
}

void DataEntryUrnBox::setName(const std::string& newName)
{
    name = newName;
}

std::string DataEntryUrnBox::getName() const
{
    return name;
}

void DataEntryUrnBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeNullTerminatedString(name);
    bitstr.writeNullTerminatedString(location);
    updateSize(bitstr);
}

void DataEntryUrnBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    // Both strings are always present, unlike the 'url ' entry, and the order must match writeBox.
    bitstr.readNullTerminatedString(name);
    bitstr.readNullTerminatedString(location);
}
