// The queries of HevcImageFileReader: they answer from the records the parse
// built and read item and sample bytes from the input on demand.
#include "heif/common/AuxiliaryTypeProperty.h"
#include "heif/common/CleanAperture.h"
#include "heif/common/FourCCInt.h"
#include "heif/common/ImageMirror.h"
#include "heif/common/ImageRelativeLocationProperty.h"
#include "heif/common/ImageRotation.h"
#include "heif/common/LayerSelectorProperty.h"
#include "heif/common/LogStream.h"
#include "heif/common/TargetOlsProperty.h"
#include "heif/reader/HevcImageFileReader.h"
#include "heif/reader/NalUnitConverter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

using Exception = ImageFileReaderInterface::FileReaderException;
using Timestamp = ImageFileReaderInterface::Timestamp;

// Every failure in this file goes through here as a FileReaderException carrying the status code
// and an optional message. Because it is [[noreturn]], a function may end with fail() after a
// switch without returning a value.
[[noreturn]] void fail(ImageFileReaderInterface::StatusCode code, const std::string& message = std::string())
{
    throw Exception(code, message);
}

// Display times are doubles; out of range ones must not reach an integer cast.
Timestamp wholeMilliseconds(double milliseconds)
{
    // The negated comparison also catches NaN, because NaN >= 0.0 is false. Negative and NaN times
    // both give 0.
    if (!(milliseconds >= 0.0)) {
        return 0;
    }
    // The bound rounds up to 2^64, so every smaller double fits the cast.
    if (milliseconds >= static_cast<double>(std::numeric_limits<Timestamp>::max())) {
        return std::numeric_limits<Timestamp>::max();
    }
    // The cast truncates toward zero, so 249.99 ms becomes 249.
    return static_cast<Timestamp>(milliseconds);
}

// The id is checked against the info box's id list first, so getItemById is only reached for ids
// the box lists. Unknown ids give nullopt.
std::optional<ItemInfoEntry> findItemEntry(const MetaBox& metaBox, ItemId itemId)
{
    const std::vector<std::uint32_t> ids = metaBox.getItemInfoBox().getItemIds();
    if (std::find(ids.begin(), ids.end(), itemId) == ids.end()) {
        return std::nullopt;
    }
    return metaBox.getItemInfoBox().getItemById(itemId);
}

// An item missing from the info box counts as unprotected. A protection index of 0 means no
// scheme, matching the UNPROTECTED_ITEM check in getProtectionSchemeInfo.
bool isProtectedItem(const MetaBox& metaBox, ItemId itemId)
{
    const std::optional<ItemInfoEntry> entry = findItemEntry(metaBox, itemId);
    return entry && entry->getItemProtectionIndex() != 0;
}

// The property at a zero-based 'ipco' position, as the getter's class.
template <typename Property>
const Property& propertyAt(const MetaBox& metaBox, std::uint32_t index)
{
    const std::shared_ptr<Box> box = metaBox.getItemPropertiesBox().getItemPropertyContainer().getProperty(index);
    // A box of another class casts to null, and so does a null box, so both end as
    // INVALID_PROPERTY_INDEX. The tests see status 7 for a wrong class and for an index past the
    // end.
    const auto* property = dynamic_cast<const Property*>(box.get());
    if (property == nullptr) {
        fail(ImageFileReaderInterface::INVALID_PROPERTY_INDEX);
    }
    // The reference points into the property object. The local shared_ptr is released on return,
    // so the reference stays valid only while the container keeps the property.
    return *property;
}

CleanApertureRecord toRecord(const CleanAperture* clap)
{
    // Track sample entries may store a null clean aperture, and that maps to NOT_APPLICABLE.
    if (clap == nullptr) {
        fail(ImageFileReaderInterface::NOT_APPLICABLE);
    }
    // Fields go width, height, horizontal offset, vertical offset, each as numerator then
    // denominator. For example, a 60/1 by 40/2 aperture at offsets 3/4 and 5/6 gives
    // {60,1,40,2,3,4,5,6}.
    return {clap->getWidth().numerator,       clap->getWidth().denominator,
            clap->getHeight().numerator,      clap->getHeight().denominator,
            clap->getHorizOffset().numerator, clap->getHorizOffset().denominator,
            clap->getVertOffset().numerator,  clap->getVertOffset().denominator};
}

std::optional<NalUnitConverter::Codec> codecOf(const std::string& codecType)
{
    // Any other type gives nullopt, and callers then fail with UNSUPPORTED_CODE_TYPE. The tests
    // see this for a grid item, whose codec type is "not supported".
    if (codecType == "avc1") {
        return NalUnitConverter::Codec::Avc;
    }
    // 'hev1' sample entries are read as HEVC entries, so their samples convert the same way.
    if (codecType == "hvc1" || codecType == "lhv1" || codecType == "hev1") {
        return NalUnitConverter::Codec::Hevc;
    }
    return std::nullopt;
}

// (sample, presentation time) for every time a sample is shown, by time.
std::vector<std::pair<ItemId, Timestamp>> samplesByTime(const TrackContextInfo& track, const TrackProperties* properties,
                                                        bool outputOnly)
{
    // There is one pair per composition time, so a sample shown twice appears twice. Non-output
    // reference frames are dropped only when outputOnly is set and the track has properties.
    // stable_sort keeps track order for equal times. For example, sample 0 at {0, 80} and sample 1
    // at {40} give (0,0), (1,40), (0,80).
    std::vector<std::pair<ItemId, Timestamp>> pairs;
    for (const SampleInfo& sample : track.samples) {
        if (outputOnly && properties != nullptr) {
            const auto found = properties->sampleProperties.find(sample.sampleId);
            if (found != properties->sampleProperties.end()
                && found->second.sampleType == SampleType::NonOutputReferenceFrame) {
                continue;
            }
        }
        for (Timestamp time : sample.compositionTimes) {
            pairs.emplace_back(sample.sampleId, time);
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return pairs;
}

}  // namespace

// ----- lookups shared by the queries -----

ContextType HevcImageFileReader::getContextType(ContextId contextId) const
{
    // This lookup and the three below fail with INVALID_CONTEXT_ID (status 5 in the tests) for an
    // unknown id, instead of returning a default.
    const auto found = mContextInfo.find(contextId);
    if (found == mContextInfo.end()) {
        fail(INVALID_CONTEXT_ID);
    }
    return found->second.contextType;
}

const MetaBox& HevcImageFileReader::getMetaBox(ContextId contextId) const
{
    const auto found = mMetaBoxMap.find(contextId);
    if (found == mMetaBoxMap.end()) {
        fail(INVALID_CONTEXT_ID);
    }
    return found->second;
}

const MetaContextInfo& HevcImageFileReader::getMetaContextInfo(ContextId contextId) const
{
    const auto found = mMetaContextInfo.find(contextId);
    if (found == mMetaContextInfo.end()) {
        fail(INVALID_CONTEXT_ID);
    }
    return found->second;
}

const TrackContextInfo& HevcImageFileReader::getTrackContextInfo(ContextId contextId) const
{
    const auto found = mTrackContextInfo.find(contextId);
    if (found == mTrackContextInfo.end()) {
        fail(INVALID_CONTEXT_ID);
    }
    return found->second;
}

const TrackProperties* HevcImageFileReader::findTrackProperties(ContextId contextId) const
{
    // Unlike the getters above, this returns null, because a track may have no sample properties.
    // Callers read null as "no sample types known".
    const auto found = mTrackProperties.find(contextId);
    return found == mTrackProperties.end() ? nullptr : &found->second;
}

void HevcImageFileReader::convertToByteStream(ContextId contextId, ItemId itemId,
                                              const std::vector<std::uint8_t>& data,
                                              std::vector<std::uint8_t>& output) const
{
    // The codec is resolved before the length size, so an item of an unconvertible type fails
    // before any table lookup.
    const std::optional<NalUnitConverter::Codec> codec = codecOf(getCodecType(contextId, itemId));
    if (!codec) {
        fail(UNSUPPORTED_CODE_TYPE);
    }
    // Without a recorded length size the configuration records' usual 4 bytes hold.
    unsigned lengthSize = 4;
    // The length size is reached through the item's decoder configuration id. A missing
    // configuration, or one with no recorded size, keeps the default of 4.
    const auto configId = mDecoderConfigIds.find({contextId, itemId});
    if (configId != mDecoderConfigIds.end()) {
        const auto size = mNalLengthSizes.find(configId->second);
        if (size != mNalLengthSizes.end()) {
            lengthSize = size->second;
        }
    }
    // convert returns false when a length prefix runs past the data. The output replaces each
    // length prefix with a start code.
    if (!NalUnitConverter(*codec, lengthSize).convert(data, output)) {
        fail(FILE_READ_ERROR, "NAL unit lengths do not fit the item data.");
    }
}

void HevcImageFileReader::readSample(const SampleInfo& sample, std::vector<std::uint8_t>& data)
{
    // Checking the offset first keeps mInputEnd - dataOffset from wrapping, and no offset + length
    // sum can overflow. For example, with an end of 100, offset 90 and length 20, the check 20 >
    // 10 rejects the sample.
    if (sample.dataOffset > mInputEnd || sample.dataLength > mInputEnd - sample.dataOffset) {
        fail(FILE_READ_ERROR, "Sample data lies outside the file.");
    }
    // This resets the eof/fail flags left by an earlier read, which would otherwise make seekg and
    // read do nothing.
    mInputStream->clear();
    mInputStream->seekg(static_cast<std::streamoff>(sample.dataOffset));
    data.resize(sample.dataLength);
    mInputStream->read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A short read clears the flags again so later reads still work, and empties data so the
    // caller never sees partial bytes.
    if (!*mInputStream) {
        mInputStream->clear();
        data.clear();
        fail(FILE_READ_ERROR);
    }
}

// ----- file level -----

std::string HevcImageFileReader::getMajorBrand() const
{
    // isInitialized is called only for its check: the tests show every query except getMatrix
    // throwing status 11 on a reader that was never initialized.
    isInitialized();
    return mFileTypeBox.getMajorBrand();
}

std::uint32_t HevcImageFileReader::getMinorVersion() const
{
    isInitialized();
    return mFileTypeBox.getMinorVersion();
}

std::vector<std::string> HevcImageFileReader::getCompatibleBrands() const
{
    isInitialized();
    return mFileTypeBox.getCompatibleBrands();
}

std::vector<std::int32_t> HevcImageFileReader::getMatrix() const
{
    // There is no initialization check here, so an uninitialized reader returns an empty matrix.
    return mMatrix;
}

std::map<ItemId, std::string> HevcImageFileReader::getMetadataItemTypes(ContextId contextId) const
{
    isInitialized();
    // Holds the types of items that are not images, for example the Exif and mime items in the
    // tests.
    return getMetaContextInfo(contextId).metadataItemTypes;
}

// ----- sizes -----

std::uint32_t HevcImageFileReader::getDisplayWidth(ContextId contextId) const
{
    isInitialized();
    // Display sizes exist only for tracks, so a valid meta context fails with the same code as an
    // unknown one.
    if (getContextType(contextId) != ContextType::Track) {
        fail(INVALID_CONTEXT_ID);
    }
    return getTrackContextInfo(contextId).displayWidth;
}

std::uint32_t HevcImageFileReader::getDisplayHeight(ContextId contextId) const
{
    isInitialized();
    if (getContextType(contextId) != ContextType::Track) {
        fail(INVALID_CONTEXT_ID);
    }
    return getTrackContextInfo(contextId).displayHeight;
}

std::uint32_t HevcImageFileReader::getWidth(ContextId contextId, ItemId itemId) const
{
    isInitialized();
    // A meta context looks the item up in the item map. A track uses the id as an index into
    // samples. Both use at(), so an unknown id throws std::out_of_range rather than a
    // FileReaderException.
    switch (getContextType(contextId)) {
    case ContextType::Meta:
        return getMetaContextInfo(contextId).itemInfoMap.at(itemId).width;
    case ContextType::Track:
        return getTrackContextInfo(contextId).samples.at(itemId).width;
    }
    // Reached only for a context type outside the two handled enumerators.
    fail(INVALID_CONTEXT_ID);
}

std::uint32_t HevcImageFileReader::getHeight(ContextId contextId, ItemId itemId) const
{
    isInitialized();
    switch (getContextType(contextId)) {
    case ContextType::Meta:
        return getMetaContextInfo(contextId).itemInfoMap.at(itemId).height;
    case ContextType::Track:
        return getTrackContextInfo(contextId).samples.at(itemId).height;
    }
    fail(INVALID_CONTEXT_ID);
}

// ----- playback -----

float HevcImageFileReader::getPlaybackDurationInSecs(ContextId contextId) const
{
    isInitialized();
    switch (getContextType(contextId)) {
    case ContextType::Track:
        return static_cast<float>(getTrackContextInfo(contextId).duration);
    case ContextType::Meta: {
        const MetaContextInfo& meta = getMetaContextInfo(contextId);
        // Without a forced rate, a meta context answers 0 with a warning instead of throwing,
        // unlike the timestamp queries.
        if (!meta.isForcedFps) {
            logWarning() << "getPlaybackDurationInSecs() called for meta context, but forced FPS was not set"
                         << std::endl;
            return 0.0f;
        }
        // For example, 3 master images at 4 fps give 0.75 s.
        return static_cast<float>(meta.masterImageCount) / meta.forcedFps;
    }
    }
    fail(INVALID_CONTEXT_ID);
}

void HevcImageFileReader::setForcedTimedPlayback(ContextId contextId, float framesPerSecond)
{
    isInitialized();
    // A non-meta context only gets a warning. An unknown id still throws INVALID_CONTEXT_ID from
    // getContextType.
    if (getContextType(contextId) != ContextType::Meta) {
        logWarning() << "setForcedTimedPlayback call for non-meta context ID" << std::endl;
        return;
    }
    // A rate of 0 (or below, or not a number) has no frame interval.
    if (!(framesPerSecond > 0.0f) || !std::isfinite(framesPerSecond)) {
        fail(INVALID_FUNCTION_PARAMETER, "setForcedTimedPlayback: frames per second must be above 0");
    }
    getMetaContextInfo(contextId);  // code 5 without one
    // Using find()->second is sound because the call above has just confirmed the entry exists.
    // Mutable access is needed because the getter returns const.
    MetaContextInfo& meta = mMetaContextInfo.find(contextId)->second;
    meta.isForcedFps = true;
    meta.forcedFps = framesPerSecond;

    // Masters get 0, step, 2·step and so on, in the order listItemsOfType returns them. At 4 fps
    // the step is 250 ms, so masters 1, 2 and 6 get 0, 250 and 500. Times stay doubles here and
    // are truncated later by wholeMilliseconds.
    const double step = 1000.0 / static_cast<double>(framesPerSecond);
    double time = 0.0;
    IdVector masters;
    listItemsOfType(contextId, "master", masters);
    for (ItemId master : masters) {
        meta.itemInfoMap.at(master).displayTime = time;
        IdVector thumbnails;
        // Thumbnails are shown at their master's time. References from items outside the image map
        // are skipped.
        listReferencesTo(contextId, master, "thmb", thumbnails);
        for (ItemId thumbnail : thumbnails) {
            const auto found = meta.itemInfoMap.find(thumbnail);
            if (found != meta.itemInfoMap.end()) {
                found->second.displayTime = time;
            }
        }
        time += step;
    }
}

void HevcImageFileReader::setForcedLoopPlayback(ContextId contextId, bool forceLoop)
{
    isInitialized();
    // This looks up mContextInfo directly because it needs a mutable entry. The message names the
    // function, and the tests check for it.
    const auto found = mContextInfo.find(contextId);
    if (found == mContextInfo.end()) {
        fail(INVALID_CONTEXT_ID, "setForcedLoopPlayback");
    }
    found->second.forceLoopPlayback = forceLoop;
}

// ----- items and references -----

void HevcImageFileReader::listItemsOfType(ContextId contextId, const std::string& itemType, IdVector& itemIds) const
{
    isInitialized();
    // The output is cleared first, so results replace anything the caller passed in. For a meta
    // context the match is on role, not item type: masters have the role "master", a thumbnail
    // keeps its item type, and metadata items are absent from the map.
    itemIds.clear();
    switch (getContextType(contextId)) {
    case ContextType::Meta:
        for (const auto& [itemId, item] : getMetaContextInfo(contextId).itemInfoMap) {
            if (item.role == itemType) {
                itemIds.push_back(itemId);
            }
        }
        return;
    case ContextType::Track:
        // For a track, itemType is one of the list names that listSamplesOfType understands.
        listSamplesOfType(contextId, itemType, itemIds);
        return;
    }
    fail(INVALID_CONTEXT_ID);
}

void HevcImageFileReader::listSamplesOfType(ContextId contextId, const std::string& listName, IdVector& itemIds) const
{
    // Neither clears itemIds nor checks initialization, relying on listItemsOfType for both.
    // "samples" lists track order. "display" lists presentation order, with repeats and without
    // non-output reference frames. The three type names filter by sample type in sampleProperties
    // order.
    const TrackContextInfo& track = getTrackContextInfo(contextId);
    const TrackProperties* properties = findTrackProperties(contextId);
    if (listName == "samples") {
        for (const SampleInfo& sample : track.samples) {
            itemIds.push_back(sample.sampleId);
        }
        return;
    }
    if (listName == "display") {
        for (const auto& [sampleId, time] : samplesByTime(track, properties, true)) {
            itemIds.push_back(sampleId);
        }
        return;
    }
    std::optional<SampleType> wanted;
    if (listName == "out_ref") {
        wanted = SampleType::OutputReferenceFrame;
    } else if (listName == "non_out_ref") {
        wanted = SampleType::NonOutputReferenceFrame;
    } else if (listName == "out_non_ref") {
        wanted = SampleType::OutputNonReferenceFrame;
    } else {
        fail(INVALID_FUNCTION_PARAMETER);
    }
    // The name is validated before this check, so an unknown list name fails even when the track
    // has no sample properties. A known name then gives an empty list.
    if (properties == nullptr) {
        return;
    }
    for (const auto& [sampleId, sample] : properties->sampleProperties) {
        if (sample.sampleType == *wanted) {
            itemIds.push_back(sampleId);
        }
    }
}

std::string HevcImageFileReader::getTypeOfItem(ContextId contextId, ItemId itemId) const
{
    isInitialized();
    switch (getContextType(contextId)) {
    case ContextType::Meta: {
        const MetaContextInfo& meta = getMetaContextInfo(contextId);
        // Image items answer with their role, then metadata items with their type. Neither gives
        // INVALID_ITEM_ID.
        if (const auto image = meta.itemInfoMap.find(itemId); image != meta.itemInfoMap.end()) {
            return image->second.role;
        }
        if (const auto other = meta.metadataItemTypes.find(itemId); other != meta.metadataItemTypes.end()) {
            return other->second;
        }
        fail(INVALID_ITEM_ID);
    }
    case ContextType::Track: {
        const TrackProperties* properties = findTrackProperties(contextId);
        if (properties == nullptr) {
            fail(INVALID_CONTEXT_ID);
        }
        // An unknown sample id throws std::out_of_range from at(), not a FileReaderException.
        return properties->sampleProperties.at(itemId).sampleEntryType;
    }
    }
    fail(INVALID_CONTEXT_ID);
}

void HevcImageFileReader::listReferencesTo(ContextId contextId, ItemId toItemId, const std::string& referenceType,
                                           IdVector& fromItemIds) const
{
    isInitialized();
    if (getContextType(contextId) != ContextType::Meta) {
        fail(INVALID_CONTEXT_ID);
    }
    const MetaBox& metaBox = getMetaBox(contextId);
    fromItemIds.clear();
    // The tests expect a three-character type to throw std::runtime_error here.
    const FourCCInt type(referenceType);
    for (const SingleItemTypeReferenceBox& reference : metaBox.getItemReferenceBox().getReferencesByType(type)) {
        // One from-id is added per matching target entry, so a reference that lists the target
        // twice adds its source twice.
        for (std::uint32_t target : reference.getToItemIds()) {
            if (target == toItemId) {
                fromItemIds.push_back(reference.getFromItemId());
            }
        }
    }
}

ItemId HevcImageFileReader::getPrimaryItemId(ContextId contextId) const
{
    isInitialized();
    const auto found = mContextInfo.find(contextId);
    // The tests show that a primary item which is an Exif item leaves hasPrimaryItem unset, so it
    // fails like an unknown context.
    if (found == mContextInfo.end() || !found->second.hasPrimaryItem) {
        fail(INVALID_CONTEXT_ID);
    }
    return found->second.primaryItemId;
}

// ----- item data -----

void HevcImageFileReader::readItemData(ContextId contextId, ItemId itemId, std::vector<std::uint8_t>& itemData)
{
    isInitialized();
    itemData.clear();
    switch (getContextType(contextId)) {
    case ContextType::Meta: {
        const MetaBox& metaBox = getMetaBox(contextId);
        std::vector<std::uint8_t> data;
        readItem(metaBox, itemId, data);
        const std::optional<ItemInfoEntry> entry = findItemEntry(metaBox, itemId);
        // Only unprotected hvc1, avc1 and lhv1 items are converted. Protected coded items and
        // every other type come back as stored.
        const bool coded = entry && entry->getItemProtectionIndex() == 0
                           && (entry->getItemType() == "hvc1" || entry->getItemType() == "avc1"
                               || entry->getItemType() == "lhv1");
        if (!coded) {
            itemData = std::move(data);
            return;
        }
        convertToByteStream(contextId, itemId, data, itemData);
        return;
    }
    case ContextType::Track: {
        const TrackContextInfo& track = getTrackContextInfo(contextId);
        // Sample ids are indices into samples. The explicit bound check turns an overrun into
        // INVALID_FUNCTION_PARAMETER, and every sample read is converted.
        if (itemId >= track.samples.size()) {
            fail(INVALID_FUNCTION_PARAMETER, "Requested frame out of index");
        }
        std::vector<std::uint8_t> data;
        readSample(track.samples[itemId], data);
        convertToByteStream(contextId, itemId, data, itemData);
        return;
    }
    }
    fail(INVALID_CONTEXT_ID);
}

void HevcImageFileReader::getItemDataWithDecoderParameters(ContextId contextId, ItemId itemId,
                                                           std::vector<std::uint8_t>& itemData)
{
    isInitialized();
    // The protection check runs first, so a protected item fails with PROTECTED_ITEM (9) before
    // the codec lookup. A grid item then fails the codec check with 3.
    if (getContextType(contextId) == ContextType::Meta && isProtectedItem(getMetaBox(contextId), itemId)) {
        fail(PROTECTED_ITEM);
    }
    const std::optional<NalUnitConverter::Codec> codec = codecOf(getCodecType(contextId, itemId));
    if (!codec) {
        fail(UNSUPPORTED_CODE_TYPE);
    }
    ParameterSetMap parameterSets;
    getDecoderParameterSets(contextId, itemId, parameterSets);
    itemData.clear();
    // AVC has no VPS. The sets are appended in decoding order, names missing from the map are
    // skipped, and each stored set already begins with a four-byte start code.
    const std::vector<std::string> names = *codec == NalUnitConverter::Codec::Avc
                                               ? std::vector<std::string>{"SPS", "PPS"}
                                               : std::vector<std::string>{"VPS", "SPS", "PPS"};
    for (const std::string& name : names) {
        const auto found = parameterSets.find(name);
        if (found != parameterSets.end()) {
            itemData.insert(itemData.end(), found->second.begin(), found->second.end());
        }
    }
    std::vector<std::uint8_t> data;
    readItemData(contextId, itemId, data);
    // Its first start code loses a zero byte: after the parameter sets a three-byte one will do.
    if (!data.empty()) {
        // For example, 00 00 00 01 26 … becomes 00 00 01 26 …. Empty item data adds nothing after
        // the sets.
        itemData.insert(itemData.end(), data.begin() + 1, data.end());
    }
}

void HevcImageFileReader::getDecoderParameterSets(ContextId contextId, ItemId itemId,
                                                  ParameterSetMap& parameterSets) const
{
    isInitialized();
    // at() throws std::out_of_range when the item has no decoder configuration. A configuration
    // with no stored sets gives INVALID_ITEM_ID. The caller's map is replaced, not merged.
    const DecoderConfigId& configId = mDecoderConfigIds.at({contextId, itemId});
    const auto found = mParameterSets.find(configId);
    if (found == mParameterSets.end()) {
        fail(INVALID_ITEM_ID);
    }
    parameterSets = found->second;
}

std::string HevcImageFileReader::getCodecType(ContextId contextId, ItemId itemId) const
{
    isInitialized();
    // Called only so that an unknown context fails with INVALID_CONTEXT_ID (5) before the item
    // lookup, which would give INVALID_ITEM_ID (6).
    getContextType(contextId);
    const auto found = mCodecTypes.find({contextId, itemId});
    if (found == mCodecTypes.end()) {
        fail(INVALID_ITEM_ID);
    }
    return found->second;
}

std::vector<std::uint8_t> HevcImageFileReader::getProtectionSchemeInfo(ContextId contextId, ItemId itemId) const
{
    isInitialized();
    if (getContextType(contextId) != ContextType::Meta) {
        fail(INVALID_CONTEXT_ID);
    }
    const MetaBox& metaBox = getMetaBox(contextId);
    const std::uint16_t protectionIndex = metaBox.getItemInfoBox().getItemById(itemId).getItemProtectionIndex();
    // The index is one-based, and 0 means unprotected (status 10 in the tests). Index 1 reads the
    // scheme at position 0.
    if (protectionIndex == 0) {
        fail(UNPROTECTED_ITEM);
    }
    return metaBox.getProtectionSchemeInfo(static_cast<std::uint16_t>(protectionIndex - 1)).getData();
}

// ----- derived images and properties -----

template <typename Record>
Record HevcImageFileReader::derivedImageRecord(ContextId contextId, ItemId itemId,
                                               std::map<ItemId, Record> MetaContextInfo::*records) const
{
    // The member pointer chooses the grid or overlay map, so both getters share one set of checks.
    // A protected item fails with PROTECTED_ITEM even if it is not of the asked kind. An item
    // absent from the map gives INVALID_ITEM_ID. The record is returned by copy.
    isInitialized();
    if (getContextType(contextId) != ContextType::Meta) {
        fail(INVALID_CONTEXT_ID);
    }
    const std::map<ItemId, Record>& recordsOfKind = getMetaContextInfo(contextId).*records;
    if (isProtectedItem(getMetaBox(contextId), itemId)) {
        fail(PROTECTED_ITEM);
    }
    const auto found = recordsOfKind.find(itemId);
    if (found == recordsOfKind.end()) {
        fail(INVALID_ITEM_ID);
    }
    return found->second;
}

GridImageInfo HevcImageFileReader::getGridItemRecord(ContextId contextId, ItemId itemId) const
{
    return derivedImageRecord(contextId, itemId, &MetaContextInfo::gridItems);
}

OverlayImageInfo HevcImageFileReader::getOverlayItemRecord(ContextId contextId, ItemId itemId) const
{
    return derivedImageRecord(contextId, itemId, &MetaContextInfo::overlayItems);
}

std::vector<ItemPropertyInfo> HevcImageFileReader::listItemProperties(ContextId contextId, ItemId itemId) const
{
    isInitialized();
    if (getContextType(contextId) != ContextType::Meta) {
        fail(INVALID_CONTEXT_ID);
    }
    const MetaContextInfo& meta = getMetaContextInfo(contextId);
    const auto found = meta.properties.find(itemId);
    // The indices in the returned entries are the 'ipco' positions that the property getters below
    // take.
    if (found == meta.properties.end()) {
        fail(INVALID_ITEM_ID);
    }
    return found->second;
}

MirrorAxis HevcImageFileReader::getImirProperty(ContextId contextId, std::uint32_t index) const
{
    isInitialized();
    // The property getters take a zero-based 'ipco' position. They do not check the context type:
    // getMetaBox fails with INVALID_CONTEXT_ID for anything that has no meta box.
    const auto& mirror = propertyAt<ImageMirror>(getMetaBox(contextId), index);
    return mirror.getHorizontalAxis() ? MirrorAxis::Horizontal : MirrorAxis::Vertical;
}

int HevcImageFileReader::getIrotProperty(ContextId contextId, std::uint32_t index) const
{
    isInitialized();
    return propertyAt<ImageRotation>(getMetaBox(contextId), index).getAngle();
}

std::string HevcImageFileReader::getAuxcProperty(ContextId contextId, std::uint32_t index) const
{
    isInitialized();
    return propertyAt<AuxiliaryTypeProperty>(getMetaBox(contextId), index).getAuxType();
}

RelativeLocation HevcImageFileReader::getRlocProperty(ContextId contextId, std::uint32_t index) const
{
    isInitialized();
    const auto& location = propertyAt<ImageRelativeLocationProperty>(getMetaBox(contextId), index);
    return {location.getHorizontalOffset(), location.getVerticalOffset()};
}

std::uint16_t HevcImageFileReader::getLselProperty(ContextId contextId, std::uint32_t index) const
{
    isInitialized();
    return propertyAt<LayerSelectorProperty>(getMetaBox(contextId), index).getLayerId();
}

std::uint16_t HevcImageFileReader::getTolsProperty(ContextId contextId, std::uint32_t index) const
{
    isInitialized();
    return propertyAt<TargetOlsProperty>(getMetaBox(contextId), index).getTargetOlsIndex();
}

CleanApertureRecord HevcImageFileReader::getClapProperty(ContextId contextId, std::uint32_t index) const
{
    isInitialized();
    switch (getContextType(contextId)) {
    case ContextType::Meta:
        return toRecord(&propertyAt<CleanAperture>(getMetaBox(contextId), index));
    case ContextType::Track: {
        const TrackContextInfo& track = getTrackContextInfo(contextId);
        // For a track, the index is a sample description key into clapByEntry, not an 'ipco'
        // position.
        const auto found = track.clapByEntry.find(index);
        if (found == track.clapByEntry.end()) {
            fail(INVALID_SAMPLE_DESCRIPTION_INDEX);
        }
        return toRecord(found->second.get());
    }
    }
    fail(INVALID_CONTEXT_ID);
}

// ----- timestamps -----

void HevcImageFileReader::getItemTimestamps(ContextId contextId, TimestampMap& timestamps) const
{
    isInitialized();
    switch (getContextType(contextId)) {
    case ContextType::Track:
        // The map is not cleared. Every composition time maps to its sample, and when two samples
        // share a time the later one overwrites the earlier.
        for (const SampleInfo& sample : getTrackContextInfo(contextId).samples) {
            for (Timestamp time : sample.compositionTimes) {
                timestamps[time] = sample.sampleId;
            }
        }
        return;
    case ContextType::Meta: {
        const MetaContextInfo& meta = getMetaContextInfo(contextId);
        if (!meta.isForcedFps) {
            fail(INVALID_CONTEXT_ID, "getItemTimestamps: Forced FPS not set for meta context");
        }
        // Only masters are listed, at truncated milliseconds. setForcedTimedPlayback must have run
        // first, or the call above fails.
        for (const auto& [itemId, item] : meta.itemInfoMap) {
            if (item.role == "master") {
                timestamps[wholeMilliseconds(item.displayTime)] = itemId;
            }
        }
        return;
    }
    }
    fail(INVALID_CONTEXT_ID);
}

void HevcImageFileReader::getTimestampsOfItem(ContextId contextId, ItemId itemId,
                                              std::vector<Timestamp>& timestamps) const
{
    isInitialized();
    switch (getContextType(contextId)) {
    case ContextType::Track: {
        const SampleInfo& sample = getTrackContextInfo(contextId).samples.at(itemId);
        // Track times are inserted at the front of the caller's vector, while a meta item's time
        // is appended. Neither path clears the vector.
        timestamps.insert(timestamps.begin(), sample.compositionTimes.begin(), sample.compositionTimes.end());
        return;
    }
    case ContextType::Meta: {
        const MetaContextInfo& meta = getMetaContextInfo(contextId);
        if (!meta.isForcedFps) {
            fail(INVALID_CONTEXT_ID, "getTimestampsOfItem: Forced FPS not set for meta context");
        }
        timestamps.push_back(wholeMilliseconds(meta.itemInfoMap.at(itemId).displayTime));
        return;
    }
    }
    fail(INVALID_CONTEXT_ID);
}

void HevcImageFileReader::getItemsInDecodingOrder(ContextId contextId, IdTimePairs& itemDecodingOrder) const
{
    isInitialized();
    switch (getContextType(contextId)) {
    case ContextType::Track: {
        const TrackContextInfo& track = getTrackContextInfo(contextId);
        // Every sample is walked in presentation order, non-output ones included, since no
        // properties are passed. Each sample is preceded by its dependencies with noTime, so a
        // shared dependency appears once per dependent sample.
        itemDecodingOrder.clear();
        for (const auto& [sampleId, time] : samplesByTime(track, nullptr, false)) {
            IdVector dependencies;
            listItemDependencies(contextId, sampleId, dependencies);
            // listItemDependencies reports a sample with no dependencies as depending on itself,
            // so that case adds nothing extra.
            const bool onlyItself = dependencies.size() == 1 && dependencies.front() == sampleId;
            if (!dependencies.empty() && !onlyItself) {
                for (ItemId dependency : dependencies) {
                    itemDecodingOrder.emplace_back(dependency, noTime);
                }
            }
            itemDecodingOrder.emplace_back(sampleId, time);
        }
        return;
    }
    case ContextType::Meta: {
        const MetaContextInfo& meta = getMetaContextInfo(contextId);
        if (!meta.isForcedFps) {
            fail(INVALID_CONTEXT_ID, "getItemsInDecodingOrder: Forced FPS not set for meta context");
        }
        // Not cleared. Every image item, thumbnails and grids included, is listed in map order
        // with its display time. An item that was never given a time, like the grid in the tests,
        // appears at 0.
        for (const auto& [itemId, item] : meta.itemInfoMap) {
            itemDecodingOrder.emplace_back(itemId, wholeMilliseconds(item.displayTime));
        }
        return;
    }
    }
    fail(INVALID_CONTEXT_ID);
}

void HevcImageFileReader::listItemDependencies(ContextId contextId, ItemId itemId, IdVector& dependencies) const
{
    isInitialized();
    switch (getContextType(contextId)) {
    case ContextType::Track: {
        const SampleInfo& sample = getTrackContextInfo(contextId).samples.at(itemId);
        // The decode dependencies go at the front, and the item itself is added when nothing is
        // there afterwards.
        dependencies.insert(dependencies.begin(), sample.decodeDependencies.begin(), sample.decodeDependencies.end());
        if (dependencies.empty()) {
            dependencies.push_back(itemId);
        }
        return;
    }
    case ContextType::Meta:
        // Every meta item depends only on itself.
        dependencies.push_back(itemId);
        return;
    }
    fail(INVALID_CONTEXT_ID);
}
