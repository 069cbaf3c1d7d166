/*
 * Keeps the protection scheme entries of 'ipro' in order, adding them either from raw bytes or
 * from parsed child boxes. It writes them back behind a 16-bit count. Entry positions are the
 * 0-based indexes that addEntry returns.
 */
#include "heif/common/ItemProtectionBox.h"

#include "heif/common/BoxReading.h"

#include <stdexcept>

namespace {

// Each entry is a child box, so it takes at least its 8-byte size and type header.
constexpr std::uint64_t minEntryBytes = 8;

}  // namespace

ItemProtectionBox::ItemProtectionBox()
    : FullBox(FourCCInt("ipro"), 0, 0)
{
}

std::uint16_t ItemProtectionBox::getEntryCount() const
{
    return static_cast<std::uint16_t>(entries.size());
}

ProtectionSchemeInfo ItemProtectionBox::getEntry(std::uint16_t index) const
{
    return entries.at(index);
}

std::uint16_t ItemProtectionBox::addEntry(const std::vector<std::uint8_t>& bytes)
{
    // The count field is 16 bits, so 65535 entries is the ceiling.
    if (entries.size() >= 0xFFFF) {
        throw std::runtime_error("ItemProtectionBox: too many entries");
    }
    ProtectionSchemeInfo entry;
    entry.setData(bytes);
    entries.push_back(entry);
    return static_cast<std::uint16_t>(entries.size() - 1);
}

void ItemProtectionBox::writeBox(BitStream& bitstr)
{
    if (entries.empty()) {
        return;
    }
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt16(static_cast<std::uint16_t>(entries.size()));
    for (const ProtectionSchemeInfo& entry : entries) {
        entry.write(bitstr);
    }
    updateSize(bitstr);
}

void ItemProtectionBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const std::uint16_t count = bitstr.readUInt16();
    BoxReading::requireCount(count, minEntryBytes, bitstr, "ItemProtectionBox");
    // A second 'ipro' read into this box adds to it; the count written back has 16 bits.
    if (entries.size() + count > 0xFFFF) {
        throw std::runtime_error("ItemProtectionBox: too many entries");
    }
    // The total is checked before the loop, so a count overflow adds nothing; a parse error midway
    // keeps the entries already pushed.
    for (std::uint16_t i = 0; i < count; ++i) {
        FourCCInt schemeType;
        BitStream schemeStream = bitstr.readBox(schemeType);
        ProtectionSchemeInfo entry;
        entry.parse(schemeStream);
        entries.push_back(entry);
    }
}
