#pragma once

#include "heif/common/DataEntryBox.h"
#include "heif/common/FullBox.h"

#include <cstdint>
#include <memory>
#include <vector>

// 'dref': the list of data references ('url ' and 'urn ' entries).
class DataReferenceBox : public FullBox
{
public:
    DataReferenceBox();

    // Returns the entry count after adding: the new entry's 1-based index.
    std::uint32_t addEntry(const std::shared_ptr<DataEntryBox>& entry);
    const std::vector<std::shared_ptr<DataEntryBox>>& getEntries() const;

    void writeBox(BitStream& bitstr) override;
    // std::runtime_error "An unknown box inside dref" for an entry of another type.
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<std::shared_ptr<DataEntryBox>> entries;
};
