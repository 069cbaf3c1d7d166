/*
 * Holds the track IDs of one reference type. writeBox emits each ID as 32 bits after the header
 * and then patches the size; parseBox reads 32-bit IDs until fewer than four bytes remain.
 */
#include "heif/common/TrackReferenceTypeBox.h"

TrackReferenceTypeBox::TrackReferenceTypeBox(FourCCInt referenceType)
    : Box(referenceType)
{
}

const std::vector<std::uint32_t>& TrackReferenceTypeBox::getTrackIds() const
{
    return trackIds;
}

void TrackReferenceTypeBox::setTrackIds(const std::vector<std::uint32_t>& newTrackIds)
{
    trackIds = newTrackIds;
}

void TrackReferenceTypeBox::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    for (const std::uint32_t id : trackIds) {
        bitstr.writeUInt32(id);
    }
    updateSize(bitstr);
}

void TrackReferenceTypeBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    // Parsing replaces the list rather than adding to it, unlike the parent 'tref' list.
    trackIds.clear();
    // A trailing partial ID is left unread.
    while (bitstr.getBytesLeft() >= 4) {
        trackIds.push_back(bitstr.readUInt32());
    }
}
