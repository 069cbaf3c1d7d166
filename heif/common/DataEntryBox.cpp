/*
 * Stores the location string that the derived entry boxes read and write.
 */
#include "heif/common/DataEntryBox.h"

DataEntryBox::DataEntryBox(FourCCInt boxType, std::uint8_t version, std::uint32_t flags)
    : FullBox(boxType, version, flags)
{
}

void DataEntryBox::setLocation(const std::string& newLocation)
{
    location = newLocation;
}

std::string DataEntryBox::getLocation() const
{
    return location;
}
