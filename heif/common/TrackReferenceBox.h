/*
 * Declares the 'tref' container. Its children are held by value in a vector, added one at a time
 * and cleared together, and it can be asked whether any child has a given reference type.
 */
#pragma once

#include "heif/common/Box.h"
#include "heif/common/TrackReferenceTypeBox.h"

#include <vector>

// 'tref': a track's references to other tracks, one child per reference type.
class TrackReferenceBox : public Box
{
public:
    TrackReferenceBox();

    const std::vector<TrackReferenceTypeBox>& getTrackReferenceTypeBoxes() const;
    void addTrackReferenceTypeBox(const TrackReferenceTypeBox& box);
    void clearTrackReferenceTypeBoxes();
    bool hasReferenceType(FourCCInt referenceType) const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<TrackReferenceTypeBox> trackReferenceTypeBoxes;
};
