/*
 * Reads and writes 'minf', which holds a video media header, data information and a sample table
 * as members. writeBox emits them in that order and then patches the size. parseBox fills
 * whichever of them are present, in any order, and leaves absent ones as they were.
 */
#include "heif/common/MediaInformationBox.h"

MediaInformationBox::MediaInformationBox()
    : Box(FourCCInt("minf"))
{
}

VideoMediaHeaderBox& MediaInformationBox::getVideoMediaHeaderBox()
{
    return videoMediaHeaderBox;
}

const VideoMediaHeaderBox& MediaInformationBox::getVideoMediaHeaderBox() const
{
    return videoMediaHeaderBox;
}

DataInformationBox& MediaInformationBox::getDataInformationBox()
{
    return dataInformationBox;
}

const DataInformationBox& MediaInformationBox::getDataInformationBox() const
{
    return dataInformationBox;
}

SampleTableBox& MediaInformationBox::getSampleTableBox()
{
    return sampleTableBox;
}

const SampleTableBox& MediaInformationBox::getSampleTableBox() const
{
    return sampleTableBox;
}

void MediaInformationBox::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    videoMediaHeaderBox.writeBox(bitstr);
    dataInformationBox.writeBox(bitstr);
    sampleTableBox.writeBox(bitstr);
    updateSize(bitstr);
}

void MediaInformationBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt childType;
        // Each child gets its own stream from readBox, with its header included, because the child
        // parsers begin by reading their header. Unknown types are skipped, and a repeated type is
        // parsed into its member again.
        BitStream child = bitstr.readBox(childType);
        if (childType == FourCCInt("dinf")) {
            dataInformationBox.parseBox(child);
        } else if (childType == FourCCInt("stbl")) {
            sampleTableBox.parseBox(child);
        } else if (childType == FourCCInt("vmhd")) {
            videoMediaHeaderBox.parseBox(child);
        }
    }
}
