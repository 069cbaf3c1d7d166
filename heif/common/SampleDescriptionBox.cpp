/*
 * Reads and writes the 'stsd' box: an entry count followed by that many sample entry boxes. Each
 * entry is created by its type through makeEntry and parsed from its own sub-stream. An entry of
 * an unknown type is kept as a null place so later indexes match the file, and writing refuses any
 * null place.
 */
#include "heif/common/SampleDescriptionBox.h"

#include "heif/common/AvcSampleEntry.h"
#include "heif/common/BoxReading.h"
#include "heif/common/HevcSampleEntry.h"
#include "heif/common/LogStream.h"

namespace {

// The smallest entry is a bare 8-byte box header, used to reject counts that the remaining bytes
// cannot hold.
constexpr std::uint64_t minEntryBytes = 8;

std::unique_ptr<SampleEntryBox> makeEntry(FourCCInt type)
{
    if (type == FourCCInt("avc1")) {
        return std::make_unique<AvcSampleEntry>();
    }
    if (type == FourCCInt("hvc1") || type == FourCCInt("hev1")) {
        return std::make_unique<HevcSampleEntry>();  // parsing takes the type read
    }
    // Null here becomes an empty place in the description, not an error.
    return nullptr;
}

}  // namespace

SampleDescriptionBox::SampleDescriptionBox()
    : FullBox(FourCCInt("stsd"), 0, 0)
{
}

void SampleDescriptionBox::addSampleEntry(std::unique_ptr<SampleEntryBox> sampleEntry)
{
    sampleEntries.push_back(std::move(sampleEntry));
}

std::uint32_t SampleDescriptionBox::getEntryCount() const
{
    return static_cast<std::uint32_t>(sampleEntries.size());
}

std::vector<const SampleEntryBox*> SampleDescriptionBox::getSampleEntries() const
{
    std::vector<const SampleEntryBox*> entries;
    for (const auto& entry : sampleEntries) {
        entries.push_back(entry.get());
    }
    return entries;
}

void SampleDescriptionBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt32(static_cast<std::uint32_t>(sampleEntries.size()));
    for (const auto& entry : sampleEntries) {
        if (!entry) {
            throw std::runtime_error("SampleDescriptionBox::writeBox can not write file because an unknown sample entry "
                                     "type was present when the file was read.");
        }
        entry->writeBox(bitstr);
    }
    updateSize(bitstr);
}

void SampleDescriptionBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const std::uint32_t count = bitstr.readUInt32();
    // The check runs before the loop, so a count of 1000 with bytes for only one entry fails at
    // once rather than partway through parsing.
    BoxReading::requireCount(count, minEntryBytes, bitstr, "SampleDescriptionBox");
    sampleEntries.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        FourCCInt entryType;
        // The outer stream moves past the whole entry even when the entry is skipped; the test
        // with an 'mp4v' entry followed by 'hev1' depends on this.
        BitStream entryStream = bitstr.readBox(entryType);
        std::unique_ptr<SampleEntryBox> entry = makeEntry(entryType);
        if (entry) {
            entry->parseBox(entryStream);
        } else {
            logWarning() << "Skipping unknown SampleDescriptionBox entry of type '" << entryType << "'" << std::endl;
        }
        sampleEntries.push_back(std::move(entry));
    }
}
