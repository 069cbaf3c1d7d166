#pragma once

#include "heif/common/Box.h"

#include <cstdint>
#include <vector>

// One child of 'tref': its box type is the reference type, its payload the
// IDs of the referenced tracks.
class TrackReferenceTypeBox : public Box
{
public:
    explicit TrackReferenceTypeBox(FourCCInt referenceType);

    const std::vector<std::uint32_t>& getTrackIds() const;
    void setTrackIds(const std::vector<std::uint32_t>& trackIds);

    void writeBox(BitStream& bitstr) override;
    // IDs up to the end of the box.
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<std::uint32_t> trackIds;
};
