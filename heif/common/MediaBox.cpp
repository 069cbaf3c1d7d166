/*
 * Reads and writes the 'mdia' box, which holds a media header, a handler and media information as
 * members. Writing emits them in that fixed order. Parsing accepts them in any order and fails
 * unless a media header was among them.
 */
#include "heif/common/MediaBox.h"

#include <stdexcept>

MediaBox::MediaBox()
    : Box(FourCCInt("mdia"))
{
}

MediaHeaderBox& MediaBox::getMediaHeaderBox()
{
    return mediaHeaderBox;
}

const MediaHeaderBox& MediaBox::getMediaHeaderBox() const
{
    return mediaHeaderBox;
}

HandlerBox& MediaBox::getHandlerBox()
{
    return handlerBox;
}

const HandlerBox& MediaBox::getHandlerBox() const
{
    return handlerBox;
}

MediaInformationBox& MediaBox::getMediaInformationBox()
{
    return mediaInformationBox;
}

const MediaInformationBox& MediaBox::getMediaInformationBox() const
{
    return mediaInformationBox;
}

void MediaBox::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    mediaHeaderBox.writeBox(bitstr);
    handlerBox.writeBox(bitstr);
    mediaInformationBox.writeBox(bitstr);
    // Patches the size in the header now that the children's bytes follow it.
    updateSize(bitstr);
}

void MediaBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    bool hasHeader = false;
    // Children may come in any order, and unknown types are read past and dropped. A second child
    // of the same type is parsed into the same member again.
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt childType;
        BitStream child = bitstr.readBox(childType);
        if (childType == FourCCInt("hdlr")) {
            handlerBox.parseBox(child);
        } else if (childType == FourCCInt("minf")) {
            mediaInformationBox.parseBox(child);
        } else if (childType == FourCCInt("mdhd")) {
            mediaHeaderBox.parseBox(child);
            hasHeader = true;
        }
    }
    // Without one the media's time scale would be 0, and its times are divided by it.
    if (!hasHeader) {
        throw std::runtime_error("MediaBox: no 'mdhd' box");
    }
}
