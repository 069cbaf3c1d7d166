/*
 * Holds one track's children: the header, media and reference boxes by value, and the edit box
 * behind a shared pointer. A flag records whether references exist. parseBox dispatches each child
 * by its type. writeBox emits the header, the references if flagged, the edit box if held, then
 * the media.
 */
#include "heif/common/TrackBox.h"

TrackBox::TrackBox()
    : Box(FourCCInt("trak"))
{
}

TrackHeaderBox& TrackBox::getTrackHeaderBox()
{
    return trackHeaderBox;
}

const TrackHeaderBox& TrackBox::getTrackHeaderBox() const
{
    return trackHeaderBox;
}

MediaBox& TrackBox::getMediaBox()
{
    return mediaBox;
}

const MediaBox& TrackBox::getMediaBox() const
{
    return mediaBox;
}

TrackReferenceBox& TrackBox::getTrackReferenceBox()
{
    return trackReferenceBox;
}

const TrackReferenceBox& TrackBox::getTrackReferenceBox() const
{
    return trackReferenceBox;
}

bool TrackBox::hasTrackReferences() const
{
    return trackReferences;
}

void TrackBox::setHasTrackReferences(bool value)
{
    trackReferences = value;
}

std::shared_ptr<EditBox> TrackBox::getEditBox() const
{
    return editBox;
}

void TrackBox::setEditBox(const EditBox& newEditBox)
{
    // The copy goes into the existing object, so shared pointers already handed out by getEditBox
    // see the new content.
    if (editBox) {
        *editBox = newEditBox;
    } else {
        editBox = std::make_shared<EditBox>(newEditBox);
    }
}

void TrackBox::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    trackHeaderBox.writeBox(bitstr);
    // The reference box is written only when the flag is set, by parsing a tref or by
    // setHasTrackReferences.
    if (trackReferences) {
        trackReferenceBox.writeBox(bitstr);
    }
    if (editBox) {
        editBox->writeBox(bitstr);
    }
    mediaBox.writeBox(bitstr);
    updateSize(bitstr);
}

void TrackBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    // Each readBox consumes one whole child, so children of other types are passed over and the
    // loop still ends.
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt childType;
        BitStream child = bitstr.readBox(childType);
        if (childType == FourCCInt("tkhd")) {
            trackHeaderBox.parseBox(child);
        } else if (childType == FourCCInt("mdia")) {
            mediaBox.parseBox(child);
        } else if (childType == FourCCInt("tref")) {
            trackReferenceBox.parseBox(child);
            trackReferences = true;
        } else if (childType == FourCCInt("edts")) {
            // Parsing into a fresh object means a failed parse leaves the held box unchanged. A
            // second edts replaces the first, while earlier holders keep the old object.
            auto parsed = std::make_shared<EditBox>();
            parsed->parseBox(child);
            editBox = std::move(parsed);
        }
    }
}
