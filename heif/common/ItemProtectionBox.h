#pragma once

#include "heif/common/FullBox.h"
#include "heif/common/ProtectionSchemeInfo.h"

#include <cstdint>
#include <vector>

// 'ipro': the protection schemes that protected items point at (1-based).
class ItemProtectionBox : public FullBox
{
public:
    ItemProtectionBox();

    std::uint16_t getEntryCount() const;
    // std::out_of_range past the end.
    ProtectionSchemeInfo getEntry(std::uint16_t index) const;
    // Returns the 0-based index of the new entry; std::runtime_error when the
    // box already holds 65535 entries.
    std::uint16_t addEntry(const std::vector<std::uint8_t>& bytes);

    // Writes nothing without entries.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<ProtectionSchemeInfo> entries;
};
