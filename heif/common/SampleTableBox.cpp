/*
 * Holds the children of a 'stbl' box: five boxes kept by value, three optional ones behind shared
 * pointers, one group description behind a unique pointer, and any number of sample-to-group
 * boxes. Parsing dispatches each child by its four-character type. Only after every child is read
 * does it decode the chunk runs, since that needs the chunk count from the offsets box and the
 * sample count from the sizes box, which may come in any order. Writing emits the children in a
 * fixed order and skips optional ones that are absent.
 */
#include "heif/common/SampleTableBox.h"

#include "heif/common/LogStream.h"

#include <stdexcept>

namespace {

// Parses into a new box and swaps it in only when the parse succeeds, so a throwing parse leaves
// any box already held untouched.
template <typename BoxType>
void parseInto(std::shared_ptr<BoxType>& held, BitStream& child)
{
    auto box = std::make_shared<BoxType>();
    box->parseBox(child);
    held = std::move(box);
}

// Assigning into a held box changes the object that pointers handed out by the getters share; a
// new copy is allocated only when none is held.
template <typename BoxType>
void copyInto(std::shared_ptr<BoxType>& held, const BoxType& box)
{
    if (held) {
        *held = box;
    } else {
        held = std::make_shared<BoxType>(box);
    }
}

}  // namespace

SampleTableBox::SampleTableBox()
    : Box(FourCCInt("stbl"))
{
}

SampleDescriptionBox& SampleTableBox::getSampleDescriptionBox()
{
    return sampleDescriptionBox;
}

const SampleDescriptionBox& SampleTableBox::getSampleDescriptionBox() const
{
    return sampleDescriptionBox;
}

TimeToSampleBox& SampleTableBox::getTimeToSampleBox()
{
    return timeToSampleBox;
}

const TimeToSampleBox& SampleTableBox::getTimeToSampleBox() const
{
    return timeToSampleBox;
}

SampleToChunkBox& SampleTableBox::getSampleToChunkBox()
{
    return sampleToChunkBox;
}

const SampleToChunkBox& SampleTableBox::getSampleToChunkBox() const
{
    return sampleToChunkBox;
}

ChunkOffsetBox& SampleTableBox::getChunkOffsetBox()
{
    return chunkOffsetBox;
}

const ChunkOffsetBox& SampleTableBox::getChunkOffsetBox() const
{
    return chunkOffsetBox;
}

SampleSizeBox& SampleTableBox::getSampleSizeBox()
{
    return sampleSizeBox;
}

const SampleSizeBox& SampleTableBox::getSampleSizeBox() const
{
    return sampleSizeBox;
}

std::shared_ptr<const CompositionOffsetBox> SampleTableBox::getCompositionOffsetBox() const
{
    return compositionOffsetBox;
}

void SampleTableBox::setCompositionOffsetBox(const CompositionOffsetBox& box)
{
    copyInto(compositionOffsetBox, box);
}

std::shared_ptr<const CompositionToDecodeBox> SampleTableBox::getCompositionToDecodeBox() const
{
    return compositionToDecodeBox;
}

void SampleTableBox::setCompositionToDecodeBox(const CompositionToDecodeBox& box)
{
    copyInto(compositionToDecodeBox, box);
}

std::shared_ptr<const SyncSampleBox> SampleTableBox::getSyncSampleBox() const
{
    return syncSampleBox;
}

void SampleTableBox::setSyncSampleBox(const SyncSampleBox& box)
{
    copyInto(syncSampleBox, box);
}

void SampleTableBox::setSampleGroupDescriptionBox(std::unique_ptr<SampleGroupDescriptionBox> box)
{
    sampleGroupDescriptionBox = std::move(box);
}

const SampleGroupDescriptionBox& SampleTableBox::getSampleGroupDescriptionBox(const std::string& groupingType) const
{
    // Only one description box is kept, so a request for any other grouping type throws.
    if (!sampleGroupDescriptionBox || sampleGroupDescriptionBox->getGroupingType() != groupingType) {
        throw std::runtime_error("SampleGroupDescriptionBox with groupingType=" + groupingType + " not found.");
    }
    return *sampleGroupDescriptionBox;
}

SampleToGroupBox& SampleTableBox::addSampleToGroupBox()
{
    return sampleToGroupBoxes.emplace_back();
}

const std::vector<SampleToGroupBox>& SampleTableBox::getSampleToGroupBoxes() const
{
    return sampleToGroupBoxes;
}

void SampleTableBox::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    sampleDescriptionBox.writeBox(bitstr);
    timeToSampleBox.writeBox(bitstr);
    sampleToChunkBox.writeBox(bitstr);
    chunkOffsetBox.writeBox(bitstr);
    sampleSizeBox.writeBox(bitstr);
    if (syncSampleBox) {
        syncSampleBox->writeBox(bitstr);
    }
    if (compositionOffsetBox) {
        compositionOffsetBox->writeBox(bitstr);
    }
    if (compositionToDecodeBox) {
        compositionToDecodeBox->writeBox(bitstr);
    }
    if (sampleGroupDescriptionBox) {
        sampleGroupDescriptionBox->writeBox(bitstr);
    }
    for (SampleToGroupBox& sampleToGroup : sampleToGroupBoxes) {
        sampleToGroup.writeBox(bitstr);
    }
    updateSize(bitstr);
}

void SampleTableBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    // Each readBox call yields a stream for one child along with its type; the loop ends when the
    // table's bytes are used up.
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt childType;
        BitStream child = bitstr.readBox(childType);
        parseChild(childType, child);
    }
    // A track without samples (as in a fragmented file's movie box) has no chunk runs to decode.
    if (sampleSizeBox.getSampleCount() == 0 && sampleToChunkBox.getEntries().empty()) {
        return;
    }
    // Records past the track's last sample would never be used.
    sampleToChunkBox.decodeEntries(chunkOffsetBox.getChunkCount(), sampleSizeBox.getSampleCount());
}

void SampleTableBox::parseChild(FourCCInt childType, BitStream& child)
{
    const std::string type = childType.getString();
    // Both offset widths are read into the same box.
    if (type == "stco" || type == "co64") {
        chunkOffsetBox.parseBox(child);
    } else if (type == "cslg") {
        parseInto(compositionToDecodeBox, child);
    } else if (type == "ctts") {
        parseInto(compositionOffsetBox, child);
    } else if (type == "sbgp") {
        SampleToGroupBox sampleToGroup;
        sampleToGroup.parseBox(child);
        // Every 'sbgp' is appended, so several grouping types can sit side by side.
        sampleToGroupBoxes.push_back(std::move(sampleToGroup));
    } else if (type == "sgpd") {
        auto description = std::make_unique<SampleGroupDescriptionBox>();
        description->parseBox(child);
        // A later 'sgpd' replaces an earlier one of any grouping type; only the last one read is
        // kept.
        sampleGroupDescriptionBox = std::move(description);
    } else if (type == "stsc") {
        sampleToChunkBox.parseBox(child);
    } else if (type == "stsd") {
        sampleDescriptionBox.parseBox(child);
    } else if (type == "stss") {
        parseInto(syncSampleBox, child);
    } else if (type == "stsz") {
        sampleSizeBox.parseBox(child);
    } else if (type == "stts") {
        timeToSampleBox.parseBox(child);
    } else {
        // readBox has already consumed the unknown child's bytes, so parsing continues with the
        // next child.
        logWarning() << "Skipping unknown box of type '" << type << "' inside SampleTableBox" << std::endl;
    }
}
