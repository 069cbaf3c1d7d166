#pragma once

#include "heif/common/Box.h"
#include "heif/common/DataReferenceBox.h"

#include <cstdint>
#include <memory>

// 'dinf': holds the 'dref' box.
class DataInformationBox : public Box
{
public:
    DataInformationBox();

    // Returns the entry count after adding: the new entry's 1-based index.
    std::uint32_t addDataEntry(const std::shared_ptr<DataEntryBox>& entry);
    const DataReferenceBox& getDataReferenceBox() const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    DataReferenceBox dataReferenceBox;
};
