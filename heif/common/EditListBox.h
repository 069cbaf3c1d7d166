#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <vector>

// 'elst': the edit list mapping a track's media timeline onto the presentation.
// A media_time of -1 is an empty edit, a media_rate_integer of 0 a dwell; the
// box only carries them. At most one of the two lists is filled.
class EditListBox : public FullBox
{
public:
    struct EntryVersion0
    {
        std::uint32_t segment_duration = 0;
        std::int32_t media_time = 0;
        std::int16_t media_rate_integer = 0;
        std::int16_t media_rate_fraction = 0;
    };
    struct EntryVersion1
    {
        std::uint64_t segment_duration = 0;
        std::int64_t media_time = 0;
        std::int16_t media_rate_integer = 0;
        std::int16_t media_rate_fraction = 0;
    };

    EditListBox();

    // Throws std::runtime_error when the other version's list is filled or the
    // box's version differs.
    void addEntryVersion0(const EntryVersion0& entry);
    void addEntryVersion1(const EntryVersion1& entry);

    // Entries of the list of the box's version; std::runtime_error for versions
    // other than 0 and 1.
    std::uint32_t getEntryCount() const;
    // std::out_of_range at or past the end of that list.
    const EntryVersion0& getEntryVersion0(std::uint32_t index) const;
    const EntryVersion1& getEntryVersion1(std::uint32_t index) const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<EntryVersion0> entryVersion0;
    std::vector<EntryVersion1> entryVersion1;
};
