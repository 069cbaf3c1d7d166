#pragma once

#include "heif/common/DataEntryBox.h"

#include <string>

// 'urn ': a data reference by name and location.
class DataEntryUrnBox : public DataEntryBox
{
public:
    DataEntryUrnBox();

    void setName(const std::string& name);
    std::string getName() const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::string name;
};
