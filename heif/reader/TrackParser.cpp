/*
 * Turns one track box into the reader's TrackRecords, in the fixed order that parse calls its
 * steps. readTiming first builds the presentation map from the time-to-sample, composition offset
 * and edit list boxes. readSamples then walks the sample tables to place each sample in the file
 * and attaches that map's times, so it must run after readTiming. Later steps add decoder
 * configurations, track features, references and groupings; the references member caches 'refs'
 * lookups across samples. Most failed checks throw a FILE_READ_ERROR whose message names the
 * track.
 */
#include "heif/reader/TrackParser.h"

#include "heif/common/AvcSampleEntry.h"
#include "heif/common/DirectReferenceSampleListEntry.h"
#include "heif/common/HevcSampleEntry.h"
#include "heif/common/Limits.h"
#include "heif/common/LogStream.h"
#include "heif/common/MovieBox.h"
#include "heif/common/SampleGroupDescriptionBox.h"
#include "heif/reader/DecodePts.h"
#include "heif/reader/ImageFileReaderInterface.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <set>
#include <string>

namespace {

// All ones in a 32-bit (version 0) or 64-bit (version 1) track header.
bool isUnknownDuration(std::uint64_t duration)
{
    // The header's duration arrives as 64 bits, and a version 0 all-ones field is 0xFFFFFFFF, so
    // both widths are tested.
    return duration == std::numeric_limits<std::uint32_t>::max() || duration == std::numeric_limits<std::uint64_t>::max();
}

[[noreturn]] void failTrack(ContextId trackId, const std::string& what)
{
    // The message reads, for example, "Track 3: too many samples."
    throw ImageFileReaderInterface::FileReaderException(ImageFileReaderInterface::FILE_READ_ERROR,
                                                        "Track " + std::to_string(trackId) + ": " + what);
}

// Rounded up, so an edit never ends before the movie time it names; at most
// the largest signed 64-bit value.
std::uint64_t toMediaTicks(std::uint64_t movieTicks, std::uint32_t movieTimeScale, std::uint32_t mediaTimeScale)
{
    // Both time scales must be non-zero; readTiming checks them before any call.
    constexpr std::uint64_t most = std::numeric_limits<std::int64_t>::max();
    // Splitting into whole seconds and a remainder keeps the products within 64 bits. The whole
    // part is tested against most / mediaTimeScale first, and rest is below movieTimeScale, so
    // rest * mediaTimeScale plus the rounding term fits.
    const std::uint64_t whole = movieTicks / movieTimeScale;
    const std::uint64_t rest = movieTicks % movieTimeScale;
    if (whole > most / mediaTimeScale) {
        return most;
    }
    // For 1001 movie ticks at 600 into 90000: whole 1, rest 401, so 90000 + ceil(401 * 90000 /
    // 600) = 90000 + 60150 = 150150.
    const std::uint64_t ticks = whole * mediaTimeScale + (rest * mediaTimeScale + movieTimeScale - 1) / movieTimeScale;
    return std::min(ticks, most);
}

// Edit durations count in the movie's time scale, media times in the track's:
// the timeline is built in the track's, so the durations are brought over.
// The result is a version 1 list: a 32-bit duration of a long track can need
// more than 32 bits at a finer media time scale.
EditListBox inMediaTime(const EditListBox& edits, std::uint32_t movieTimeScale, std::uint32_t mediaTimeScale)
{
    EditListBox converted;
    // Flags carry over unchanged; only the durations are rescaled.
    converted.setFlags(edits.getFlags());
    if (edits.getVersion() > 1) {
        converted.setVersion(edits.getVersion());
        return converted;  // the timeline refuses it with the box's own message
    }
    converted.setVersion(1);
    for (std::uint32_t i = 0; i < edits.getEntryCount(); ++i) {
        EditListBox::EntryVersion1 entry;
        // Version 0 fields are widened into a version 1 entry. media_time is left alone because it
        // already counts media ticks.
        if (edits.getVersion() == 0) {
            const EditListBox::EntryVersion0& narrow = edits.getEntryVersion0(i);
            entry = {narrow.segment_duration, narrow.media_time, narrow.media_rate_integer, narrow.media_rate_fraction};
        } else {
            entry = edits.getEntryVersion1(i);
        }
        entry.segment_duration = toMediaTicks(entry.segment_duration, movieTimeScale, mediaTimeScale);
        converted.addEntryVersion1(entry);
    }
    return converted;
}

// The edits' durations added up; at most the largest 64-bit value.
std::uint64_t movieTicksOf(const EditListBox& edits)
{
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < edits.getEntryCount(); ++i) {
        const std::uint64_t duration = edits.getVersion() == 0 ? edits.getEntryVersion0(i).segment_duration
                                                               : edits.getEntryVersion1(i).segment_duration;
        // Saturates instead of wrapping when the sum would pass 2^64 - 1.
        if (duration > std::numeric_limits<std::uint64_t>::max() - total) {
            return std::numeric_limits<std::uint64_t>::max();
        }
        total += duration;
    }
    return total;
}

// The track header's duration and the edit list are rounded to movie ticks
// apart, so the duration can exceed one pass of the edits by a tick; a pass
// that would begin within that tick of the end (widened to whole milliseconds,
// which both sides lose when truncated) is rounding, not a loop.
std::uint64_t loopLimit(std::uint64_t duration, std::uint32_t movieTimeScale)
{
    const std::uint64_t limit = DecodePts::toMilliseconds(duration, movieTimeScale);
    // One movie tick in milliseconds, rounded up: 2 at time scale 600, 1 at 1000, 1000 at 1. A
    // duration within one tick of zero gives a limit of 0.
    const std::uint64_t tickMs = (std::uint64_t{1000} + movieTimeScale - 1) / movieTimeScale;
    return limit > tickMs ? limit - tickMs : 0;
}

const EditListBox* editListOf(const TrackBox& track)
{
    // A track without an edit box, or an edit box without a list, gives null.
    const std::shared_ptr<EditBox> editBox = track.getEditBox();
    return editBox ? editBox->getEditListBox() : nullptr;
}

const SampleToGroupBox* refsGrouping(const SampleTableBox& table)
{
    // Only the first grouping of type 'refs' is used.
    for (const SampleToGroupBox& grouping : table.getSampleToGroupBoxes()) {
        if (grouping.getGroupingType() == "refs") {
            return &grouping;
        }
    }
    return nullptr;
}

// The 'refs' entry a group description index names; none when it is another kind of entry.
const DirectReferenceSampleListEntry* refsEntry(const SampleTableBox& table, std::uint32_t groupDescriptionIndex)
{
    const SampleGroupDescriptionBox& description = table.getSampleGroupDescriptionBox("refs");
    // dynamic_cast yields null when the entry at that index is not a direct reference list.
    return dynamic_cast<const DirectReferenceSampleListEntry*>(description.getEntry(groupDescriptionIndex));
}

}  // namespace

TrackParser::TrackParser(const TrackBox& track, std::uint32_t movieTimeScale)
    : track(track)
    , sampleTable(track.getMediaBox().getMediaInformationBox().getSampleTableBox())
    , movieTimeScale(movieTimeScale)
{
}

TrackRecords TrackParser::parse()
{
    const TrackHeaderBox& header = track.getTrackHeaderBox();
    records.trackId = header.getTrackId();
    records.properties.trackId = records.trackId;
    records.alternateGroup = header.getAlternateGroup();
    // Width and height are 16.16 fixed point, and the shift keeps the integer part: 0x01E00000
    // gives 480.
    records.contextInfo.displayWidth = header.getWidth() >> 16;
    records.contextInfo.displayHeight = header.getHeight() >> 16;
    // readSamples needs the presentation map from readTiming, and readReferencesAndGroups needs
    // the sample list from readSamples, so the order matters.
    readTiming();
    readSamples();
    readDecoderConfigurations();
    readTrackFeatures();
    readReferencesAndGroups();
    return std::move(records);
}

void TrackParser::readTiming()
{
    const std::uint32_t mediaTimeScale = track.getMediaBox().getMediaHeaderBox().getTimeScale();
    // Both scales are checked before any conversion divides by them.
    if (movieTimeScale == 0) {
        failTrack(records.trackId, "the movie header's time scale is 0.");
    }
    if (mediaTimeScale == 0) {
        failTrack(records.trackId, "the media header's time scale is 0.");
    }
    DecodePts timeline;
    timeline.setTimeToSampleBox(&sampleTable.getTimeToSampleBox());
    // The composition offset box may be absent, in which case a null pointer is passed.
    timeline.setCompositionOffsetBox(sampleTable.getCompositionOffsetBox().get());
    EditListBox edits;
    const EditListBox* movieEdits = editListOf(track);
    if (movieEdits != nullptr) {
        // The timeline keeps a pointer to the converted list, which lives in this scope until the
        // timeline is no longer used.
        edits = inMediaTime(*movieEdits, movieTimeScale, mediaTimeScale);
        timeline.setEditListBox(&edits);
    }
    timeline.unravel();

    TrackContextInfo& info = records.contextInfo;
    const std::uint64_t duration = track.getTrackHeaderBox().getDuration();
    // Without a known duration the times are taken once, with no looping, and the duration is
    // estimated from them.
    if (isUnknownDuration(duration)) {
        info.pMap = timeline.getTime(mediaTimeScale);
        if (info.pMap.empty()) {
            failTrack(records.trackId, "no sample is ever shown, so its duration is unknown.");
        }
        // One sample interval past the last time: the mean interval.
        const double last = static_cast<double>(info.pMap.rbegin()->first) / 1000.0;
        const std::size_t count = info.pMap.size();
        info.duration = last + (count < 2 ? 1.0 : last / static_cast<double>(count - 1));
    } else {
        // The header's duration counts movie ticks, so this is seconds.
        info.duration = static_cast<double>(duration) / movieTimeScale;
        // Passes that would start beyond this many milliseconds are not added.
        const std::uint64_t limit = loopLimit(duration, movieTimeScale);
        // With edits a pass lasts as long as they do in movie ticks; in media
        // ticks each edit is rounded up, which passes would add up.
        info.pMap = movieEdits != nullptr
                        ? timeline.getTimeLooped(mediaTimeScale, limit, movieTicksOf(*movieEdits), movieTimeScale)
                        : timeline.getTimeLooped(mediaTimeScale, limit);
    }
}

std::uint32_t TrackParser::checkedSampleCount() const
{
    const SampleSizeBox& sizes = sampleTable.getSampleSizeBox();
    const std::uint32_t count = sizes.getSampleCount();
    // Bounds the per-sample records built below.
    if (count > Limits::maxTimelineEntries) {
        failTrack(records.trackId, "too many samples.");
    }
    // Ensures that sizes[i] exists for every sample readSamples visits.
    if (sizes.getEntrySizes().size() < count) {
        failTrack(records.trackId, "the sample size table is shorter than its sample count.");
    }
    // Every sample is looked up, and recorded, in every grouping: a few bytes
    // of 'sbgp' per grouping would otherwise cost hours and gigabytes.
    const std::uint64_t groupings = sampleTable.getSampleToGroupBoxes().size();
    // The product is taken in 64 bits: 1000 groupings over 4,000,000 samples would overflow 32.
    if (groupings * count > Limits::maxTableEntries) {
        failTrack(records.trackId, "too many sample groupings for its samples.");
    }
    // Ensures that the sample-to-chunk lookups in readSamples cover every sample.
    if (sampleTable.getSampleToChunkBox().getDecodedSampleCount() < count) {
        failTrack(records.trackId, "the sample-to-chunk table places fewer samples than the sample size table has.");
    }
    return count;
}

void TrackParser::readSamples()
{
    const std::uint32_t count = checkedSampleCount();
    const SampleToChunkBox& chunks = sampleTable.getSampleToChunkBox();
    const std::vector<std::uint32_t> sizes = sampleTable.getSampleSizeBox().getEntrySizes();
    const std::vector<std::uint64_t> chunkOffsets = sampleTable.getChunkOffsetBox().getChunkOffsets();
    const SampleDescriptionBox& descriptions = sampleTable.getSampleDescriptionBox();

    std::vector<SampleInfo>& samples = records.contextInfo.samples;
    samples.reserve(count);
    std::set<std::uint32_t> entriesWithoutConstraints;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t descriptionIndex = chunks.getSampleDescriptionIndex(i);
        const auto* entry = descriptions.getSampleEntry<VisualSampleEntryBox>(descriptionIndex);
        // insert().second is true only the first time, so the warning appears once per sample
        // description, not once per sample.
        if (entry->getCodingConstraintsBox() == nullptr && entriesWithoutConstraints.insert(descriptionIndex).second) {
            logWarning() << "Failed to read coding constraints from '" << entry->getType().getString()
                         << "' sample entry type box; track " << records.trackId
                         << " is read without coding constraints." << std::endl;
        }
        readSampleProperties(i, *entry);
        records.codecTypes[i] = entry->getType().getString();
        records.sampleDescriptionIndices[i] = descriptionIndex;

        SampleInfo sample;
        sample.sampleId = i;
        sample.dataLength = sizes[i];
        const std::uint32_t chunk = chunks.getSampleChunkIndex(i);
        // Samples in one chunk lie back to back, so a sample starts where its predecessor ends. A
        // chunk at 4000 holding samples of 100 and 250 bytes gives offsets 4000, 4100 and 4350.
        if (i > 0 && chunk == chunks.getSampleChunkIndex(i - 1)) {
            sample.dataOffset = samples.back().dataOffset + samples.back().dataLength;
        } else {
            // Chunk indices are 1-based: 0 and numbers past the offset table are rejected before
            // indexing.
            if (chunk == 0 || chunk > chunkOffsets.size()) {
                failTrack(records.trackId, "a sample lies in a chunk the chunk offset table does not have.");
            }
            sample.dataOffset = chunkOffsets[chunk - 1];
        }
        sample.width = entry->getWidth();
        sample.height = entry->getHeight();
        sample.decodeDependencies = referencedSamples(i);
        samples.push_back(std::move(sample));
    }
    // A sample shown in several passes receives one time per appearance, in the map's order. A
    // sample that is never shown gets none.
    for (const auto& [time, sampleIndex] : records.contextInfo.pMap) {
        // Every index is checked before it is used, since the timeline and the sample table come
        // from different boxes.
        if (sampleIndex >= samples.size()) {
            failTrack(records.trackId, "the timeline shows a sample the sample table does not have.");
        }
        samples[sampleIndex].compositionTimes.push_back(static_cast<std::uint64_t>(time));
    }
}

void TrackParser::readSampleProperties(std::uint32_t index, const VisualSampleEntryBox& entry)
{
    SampleProperties properties;
    properties.sampleId = index;
    properties.sampleEntryType = entry.getType().getString();
    properties.sampleDescriptionIndex = sampleTable.getSampleToChunkBox().getSampleDescriptionIndex(index);
    if (const CodingConstraintsBox* constraints = entry.getCodingConstraintsBox()) {
        if (constraints->getAllRefPicsIntra()) {
            properties.sampleFeatures.insert(SampleFeature::IsAllReferencePicturesIntra);
        }
        if (constraints->getIntraPredUsed()) {
            properties.sampleFeatures.insert(SampleFeature::IsIntraPredictionUsed);
        }
    }
    properties.hasClap = entry.getCleanAperture() != nullptr;
    // Each grouping is queried for this sample, and index 0 means the sample is in no group of
    // that grouping. A later grouping of the same type overwrites an earlier one in the map.
    for (const SampleToGroupBox& grouping : sampleTable.getSampleToGroupBoxes()) {
        const std::uint32_t groupIndex = grouping.getSampleGroupDescriptionIndex(index);
        if (groupIndex != 0) {
            properties.sampleGroupsIndices[grouping.getGroupingType()] = groupIndex;
        }
    }
    // Samples default to output reference frames. Only a 'refs' entry whose sample ID is 0 turns
    // the sample into an output non-reference frame.
    properties.sampleType = SampleType::OutputReferenceFrame;
    const auto refs = properties.sampleGroupsIndices.find("refs");
    if (refs != properties.sampleGroupsIndices.end()) {
        const DirectReferenceSampleListEntry* entryOfSample = refsEntry(sampleTable, refs->second);
        if (entryOfSample != nullptr && entryOfSample->getSampleId() == 0) {
            properties.sampleType = SampleType::OutputNonReferenceFrame;
        }
    }
    records.properties.sampleProperties[index] = std::move(properties);
}

// The samples this one refers to in its 'refs' group, by the sample IDs its
// entry lists. Each group's list is resolved once: samples share a handful of
// entries, and looking every sample ID up anew made a small file cost hours.
std::vector<std::uint32_t> TrackParser::referencedSamples(std::uint32_t index)
{
    const SampleToGroupBox* grouping = refsGrouping(sampleTable);
    if (grouping == nullptr) {
        return {};
    }
    const std::uint32_t groupIndex = grouping->getSampleGroupDescriptionIndex(index);
    if (groupIndex == 0) {
        return {};
    }
    // Lists are cached by group description index, so samples sharing a group resolve it once.
    auto resolved = references.byGroup.find(groupIndex);
    if (resolved == references.byGroup.end()) {
        resolved = references.byGroup.emplace(groupIndex, resolveGroup(*grouping, groupIndex)).first;
    }
    // Every sample may list up to 255 others: the total is what is held.
    references.total += resolved->second.size();
    if (references.total > Limits::maxTimelineEntries) {
        failTrack(records.trackId, "its samples refer to too many samples.");
    }
    return resolved->second;
}

std::vector<std::uint32_t> TrackParser::resolveGroup(const SampleToGroupBox& grouping, std::uint32_t groupIndex)
{
    // A group whose entry is not a reference list resolves to an empty list, and that result is
    // cached as well.
    const DirectReferenceSampleListEntry* entry = refsEntry(sampleTable, groupIndex);
    if (entry == nullptr) {
        return {};
    }
    // The index is built on the first resolved group and reused afterwards. refsGrouping always
    // returns the same grouping, so the grouping indexed is the one passed here.
    indexReferences(grouping);
    std::vector<std::uint32_t> referenced;
    // Each listed sample ID goes to the first entry carrying that ID, then to the first sample
    // placed in that entry's group. If entry 3 has sample ID 7 and sample 12 is the first with
    // group index 3, then 12 is listed.
    for (std::uint32_t sampleId : entry->getReferenceSampleIds()) {
        const auto entryIndex = references.entryBySampleId.find(sampleId);
        if (entryIndex == references.entryBySampleId.end()) {
            // These two failures throw std::runtime_error, not the reader's FileReaderException.
            throw std::runtime_error("SampleGroupDescriptionBox::getEntryIndexOfSampleId: no entry for sampleId found.");
        }
        const auto first = references.firstSampleByGroup.find(entryIndex->second);
        if (first == references.firstSampleByGroup.end()) {
            throw std::runtime_error("SampleToGroupBox::getSampleId: no entry for requested sample id");
        }
        referenced.push_back(first->second);
    }
    return referenced;
}

// The first 'refs' entry of each sample ID and the first sample of each group, found once.
void TrackParser::indexReferences(const SampleToGroupBox& grouping)
{
    if (references.indexed) {
        return;
    }
    references.indexed = true;
    const SampleGroupDescriptionBox& description = sampleTable.getSampleGroupDescriptionBox("refs");
    for (std::uint32_t i = 1; i <= description.getEntryCount(); ++i) {
        if (const auto* entry = dynamic_cast<const DirectReferenceSampleListEntry*>(description.getEntry(i))) {
            // emplace keeps the first entry for a repeated sample ID, so duplicates resolve to the
            // lowest entry index.
            references.entryBySampleId.emplace(entry->getSampleId(), i);
        }
    }
    // Walks the grouping's own sample count, which comes from the 'sbgp' box rather than the size
    // table. emplace keeps the lowest sample of each group.
    for (std::uint32_t sample = 0; sample < grouping.getNumberOfSamples(); ++sample) {
        const std::uint32_t groupIndex = grouping.getSampleGroupDescriptionIndex(sample);
        if (groupIndex != 0) {
            references.firstSampleByGroup.emplace(groupIndex, sample);
        }
    }
}

void TrackParser::readDecoderConfigurations()
{
    const std::vector<const SampleEntryBox*> entries = sampleTable.getSampleDescriptionBox().getSampleEntries();
    // number is 1-based, like the sample description indices recorded per sample, and keys the
    // parameter sets, length sizes and clean apertures.
    for (std::uint32_t number = 1; number <= entries.size(); ++number) {
        const SampleEntryBox* entry = entries[number - 1];
        ParameterSetMap sets;
        if (const auto* hevc = dynamic_cast<const HevcSampleEntry*>(entry)) {
            const HevcDecoderConfigurationRecord& config = hevc->getHevcConfigurationBox().getConfiguration();
            // NAL unit types 32, 33 and 34 are HEVC's VPS, SPS and PPS; types 7 and 8 below are
            // AVC's SPS and PPS. operator[] creates each key even when no set is appended.
            config.appendParameterSets(sets["VPS"], 32);
            config.appendParameterSets(sets["SPS"], 33);
            config.appendParameterSets(sets["PPS"], 34);
            // lengthSizeMinusOne 3 means each sample's NAL units sit behind 4-byte lengths.
            records.nalLengthSizes[number] = static_cast<std::uint8_t>(config.lengthSizeMinusOne + 1);
        } else if (const auto* avc = dynamic_cast<const AvcSampleEntry*>(entry)) {
            const AvcDecoderConfigurationRecord& config = avc->getAvcConfigurationBox().getConfiguration();
            config.appendParameterSets(sets["SPS"], 7);
            config.appendParameterSets(sets["PPS"], 8);
            records.nalLengthSizes[number] = static_cast<std::uint8_t>(config.lengthSizeMinusOne + 1);
        } else {
            // Entries of other codecs get no parameter sets, no length size and no clean aperture
            // record.
            continue;
        }
        records.parameterSets[number] = std::move(sets);
        // Both matched entry types are treated as visual sample entries here.
        const auto* visual = static_cast<const VisualSampleEntryBox*>(entry);
        if (visual->getCleanAperture()) {
            records.contextInfo.clapByEntry[number] = visual->getCleanAperture();
        }
    }
}

void TrackParser::readTrackFeatures()
{
    TrackFeatureSet& features = records.properties.trackFeatures;
    const TrackHeaderBox& header = track.getTrackHeaderBox();
    const std::uint32_t flags = header.getFlags();
    // Bits 0, 1 and 2 of the track header flags.
    if (flags & 1u) {
        features.insert(TrackFeature::IsEnabled);
    }
    if (flags & 2u) {
        features.insert(TrackFeature::IsInMovie);
    }
    if (flags & 4u) {
        features.insert(TrackFeature::IsInPreview);
    }
    if (header.getAlternateGroup() != 0) {
        features.insert(TrackFeature::HasAlternatives);
    }
    // Any reference box makes the track not a master sequence, even with neither 'thmb' nor
    // 'auxl'; a track with both types gets both features.
    if (track.hasTrackReferences()) {
        if (track.getTrackReferenceBox().hasReferenceType(FourCCInt("thmb"))) {
            features.insert(TrackFeature::IsThumbnailImageSequence);
        }
        if (track.getTrackReferenceBox().hasReferenceType(FourCCInt("auxl"))) {
            features.insert(TrackFeature::IsAuxiliaryImageSequence);
        }
    } else {
        features.insert(TrackFeature::IsMasterImageSequence);
    }
    // A single visual sample entry with 'ccst' is enough for the feature.
    for (const SampleEntryBox* entry : sampleTable.getSampleDescriptionBox().getSampleEntries()) {
        const auto* visual = dynamic_cast<const VisualSampleEntryBox*>(entry);
        if (visual != nullptr && visual->getCodingConstraintsBox() != nullptr) {
            features.insert(TrackFeature::HasCodingConstraints);
        }
    }
    if (!sampleTable.getSampleToGroupBoxes().empty()) {
        features.insert(TrackFeature::HasSampleGroups);
    }
    if (const EditListBox* edits = editListOf(track)) {
        features.insert(TrackFeature::HasEditList);
        // Looping playback requires edit list flags of exactly 1 and an unknown track duration.
        if (edits->getFlags() == 1 && isUnknownDuration(header.getDuration())) {
            features.insert(TrackFeature::HasInfiniteLoopPlayback);
        }
    }
}

void TrackParser::readReferencesAndGroups()
{
    if (track.hasTrackReferences()) {
        for (const TrackReferenceTypeBox& reference : track.getTrackReferenceBox().getTrackReferenceTypeBoxes()) {
            // References are grouped by type string, and several boxes of one type append to the
            // same list.
            IdVector& ids = records.properties.referenceTrackIds[reference.getType().getString()];
            ids.insert(ids.end(), reference.getTrackIds().begin(), reference.getTrackIds().end());
        }
    }
    // The sample count comes from readSamples, so this step has to follow it.
    const std::uint32_t count = static_cast<std::uint32_t>(records.contextInfo.samples.size());
    for (const SampleToGroupBox& grouping : sampleTable.getSampleToGroupBoxes()) {
        IdVector& grouped = records.properties.groupedSamples[grouping.getGroupingType()];
        // Each grouping's list holds sample indices in ascending order; a grouping with no grouped
        // samples still gets an empty entry.
        for (std::uint32_t i = 0; i < count; ++i) {
            if (grouping.getSampleGroupDescriptionIndex(i) != 0) {
                grouped.push_back(i);
            }
        }
    }
}
