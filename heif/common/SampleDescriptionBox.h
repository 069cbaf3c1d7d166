#pragma once

#include "heif/common/FullBox.h"
#include "heif/common/SampleEntryBox.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// 'stsd': the sample entries of a track, addressed by 1-based sample
// description index. An entry of a type the box does not know keeps its
// place as an empty one, so later indexes stay those of the file.
class SampleDescriptionBox : public FullBox
{
public:
    SampleDescriptionBox();

    void addSampleEntry(std::unique_ptr<SampleEntryBox> sampleEntry);
    std::uint32_t getEntryCount() const;

    // The entry at `index` (1-based) as an EntryType. Throws
    // std::runtime_error for an index out of range, an empty place or an entry
    // of another kind.
    template <typename EntryType>
    const EntryType* getSampleEntry(std::uint32_t index) const
    {
        if (index == 0 || index > sampleEntries.size()) {
            throw std::runtime_error("SampleDescriptionBox::getSampleEntry invalid sample entry index.");
        }
        const auto* entry = dynamic_cast<const EntryType*>(sampleEntries[index - 1].get());
        if (entry == nullptr) {
            throw std::runtime_error("SampleDescriptionBox::getSampleEntry invalid entry type.");
        }
        return entry;
    }

    // Every place in order, null for the empty ones.
    std::vector<const SampleEntryBox*> getSampleEntries() const;

    // Throws std::runtime_error when a place is empty.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<std::unique_ptr<SampleEntryBox>> sampleEntries;
};
