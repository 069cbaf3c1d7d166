#pragma once

#include "heif/common/FullBox.h"

#include <string>

// Base of the 'dref' entries: where the data of a data reference lies.
class DataEntryBox : public FullBox
{
public:
    DataEntryBox(FourCCInt boxType, std::uint8_t version, std::uint32_t flags);

    void setLocation(const std::string& location);
    std::string getLocation() const;

protected:
    std::string location;
};
