/*
 * Builds and reads the 'tref' box, whose children are TrackReferenceTypeBox objects kept in the
 * order they were added or read. writeBox writes the header, then each child, then patches the
 * size. parseBox reads child boxes until the stream is used up, and each child's box type becomes
 * its reference type.
 */
#include "heif/common/TrackReferenceBox.h"

#include <algorithm>

TrackReferenceBox::TrackReferenceBox()
    : Box(FourCCInt("tref"))
{
}

const std::vector<TrackReferenceTypeBox>& TrackReferenceBox::getTrackReferenceTypeBoxes() const
{
    return trackReferenceTypeBoxes;
}

void TrackReferenceBox::addTrackReferenceTypeBox(const TrackReferenceTypeBox& box)
{
    trackReferenceTypeBoxes.push_back(box);
}

void TrackReferenceBox::clearTrackReferenceTypeBoxes()
{
    trackReferenceTypeBoxes.clear();
}

bool TrackReferenceBox::hasReferenceType(FourCCInt referenceType) const
{
    // True when any child has the given box type; an empty list gives false.
    return std::any_of(trackReferenceTypeBoxes.begin(), trackReferenceTypeBoxes.end(),
                       [referenceType](const TrackReferenceTypeBox& box) { return box.getType() == referenceType; });
}

void TrackReferenceBox::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    for (TrackReferenceTypeBox& box : trackReferenceTypeBoxes) {
        box.writeBox(bitstr);
    }
    // Patched last, because the total length is known only after every child has been written.
    updateSize(bitstr);
}

void TrackReferenceBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt childType;
        // readBox gives a stream limited to one child and reports that child's box type, which
        // becomes the child's reference type.
        BitStream child = bitstr.readBox(childType);
        TrackReferenceTypeBox box(childType);
        box.parseBox(child);
        // The list is not cleared before parsing, so children read here are added after any that
        // are already held.
        trackReferenceTypeBoxes.push_back(std::move(box));
    }
}
