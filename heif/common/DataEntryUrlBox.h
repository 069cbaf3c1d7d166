#pragma once

#include "heif/common/DataEntryBox.h"

// 'url ': a data reference by URL; flags bit 0 set means the data is in this file.
class DataEntryUrlBox : public DataEntryBox
{
public:
    DataEntryUrlBox();

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;
};
