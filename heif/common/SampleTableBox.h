#pragma once

#include "heif/common/Box.h"
#include "heif/common/ChunkOffsetBox.h"
#include "heif/common/CompositionOffsetBox.h"
#include "heif/common/CompositionToDecodeBox.h"
#include "heif/common/SampleDescriptionBox.h"
#include "heif/common/SampleGroupDescriptionBox.h"
#include "heif/common/SampleSizeBox.h"
#include "heif/common/SampleToChunkBox.h"
#include "heif/common/SampleToGroupBox.h"
#include "heif/common/SyncSampleBox.h"
#include "heif/common/TimeToSampleBox.h"

#include <memory>
#include <string>
#include <vector>

// 'stbl': everything a track says about its samples.
class SampleTableBox : public Box
{
public:
    SampleTableBox();

    SampleDescriptionBox& getSampleDescriptionBox();
    const SampleDescriptionBox& getSampleDescriptionBox() const;
    TimeToSampleBox& getTimeToSampleBox();
    const TimeToSampleBox& getTimeToSampleBox() const;
    SampleToChunkBox& getSampleToChunkBox();
    const SampleToChunkBox& getSampleToChunkBox() const;
    ChunkOffsetBox& getChunkOffsetBox();
    const ChunkOffsetBox& getChunkOffsetBox() const;
    SampleSizeBox& getSampleSizeBox();
    const SampleSizeBox& getSampleSizeBox() const;

    // The optional boxes are empty pointers when absent; the setters copy.
    std::shared_ptr<const CompositionOffsetBox> getCompositionOffsetBox() const;
    void setCompositionOffsetBox(const CompositionOffsetBox& box);
    std::shared_ptr<const CompositionToDecodeBox> getCompositionToDecodeBox() const;
    void setCompositionToDecodeBox(const CompositionToDecodeBox& box);
    std::shared_ptr<const SyncSampleBox> getSyncSampleBox() const;
    void setSyncSampleBox(const SyncSampleBox& box);

    // Replaces any held one.
    void setSampleGroupDescriptionBox(std::unique_ptr<SampleGroupDescriptionBox> box);
    // std::runtime_error unless the held one has that grouping type.
    const SampleGroupDescriptionBox& getSampleGroupDescriptionBox(const std::string& groupingType) const;
    SampleToGroupBox& addSampleToGroupBox();
    const std::vector<SampleToGroupBox>& getSampleToGroupBoxes() const;

    void writeBox(BitStream& bitstr) override;
    // Unknown children are passed over with a warning; afterwards the chunk
    // runs are decoded for the chunks and samples the table has.
    void parseBox(BitStream& bitstr) override;

private:
    void parseChild(FourCCInt childType, BitStream& child);

    SampleDescriptionBox sampleDescriptionBox;
    TimeToSampleBox timeToSampleBox;
    SampleToChunkBox sampleToChunkBox;
    ChunkOffsetBox chunkOffsetBox;
    SampleSizeBox sampleSizeBox;
    std::shared_ptr<SyncSampleBox> syncSampleBox;
    std::shared_ptr<CompositionOffsetBox> compositionOffsetBox;
    std::shared_ptr<CompositionToDecodeBox> compositionToDecodeBox;
    std::unique_ptr<SampleGroupDescriptionBox> sampleGroupDescriptionBox;
    std::vector<SampleToGroupBox> sampleToGroupBoxes;
};
