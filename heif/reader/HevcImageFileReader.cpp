/*
 * Reads a HEIF file's root-level boxes once, at initialization, and keeps the records that later
 * queries consult. readStream walks the root boxes in file order and sends ftyp to the brand
 * check, the one meta box to MetaContextBuilder and the one moov box to MovieParser. What these
 * return is merged into maps keyed by context ID, or by a pair of context ID and sample or
 * description index. File-level features are then derived from the stored records and copied into
 * mFileProperties. Item data is read on demand from the same stream, which therefore has to stay
 * usable after initialization.
 */
#include "heif/reader/HevcImageFileReader.h"

#include "heif/common/IdCounter.h"
#include "heif/common/LogStream.h"
#include "heif/common/MovieBox.h"
#include "heif/reader/BrandRules.h"
#include "heif/reader/ItemDataReader.h"
#include "heif/reader/MetaContextBuilder.h"
#include "heif/reader/MovieParser.h"
#include "heif/reader/RootBoxReader.h"

#include <cctype>
#include <iostream>

namespace {

using Exception = ImageFileReaderInterface::FileReaderException;

// Box numbers 0 to 1024: the root loop stops after that many boxes.
constexpr std::uint32_t maxRootBoxes = 1025;

// The 'mdat' marker of the compatibility-version scan: the four bytes after
// the box header, followed by the version as decimal digits.
constexpr const char* compatibilityMarker = "pvcv";

// Counts of root boxes seen in one walk, where a second ftyp, meta or moov box fails the parse.
struct RootBoxCounts
{
    std::uint32_t ftyp = 0;
    std::uint32_t meta = 0;
    std::uint32_t moov = 0;
};

}  // namespace

HevcImageFileReader::HevcImageFileReader() = default;

HevcImageFileReader::~HevcImageFileReader() = default;

// Any file left open by an earlier call is closed first, so the same reader can be initialized
// again. The file then stays open as mInputStream, so that items can be read from it later.
void HevcImageFileReader::initialize(const std::string& fileName)
{
    if (mFile.is_open()) {
        mFile.close();
    }
    mFile.clear();
    mFile.open(fileName, std::ios::in | std::ios::binary);
    if (!mFile.is_open()) {
        throw Exception(FILE_OPEN_ERROR, "Unable to open input file '" + fileName + "'");
    }
    mInputStream = &mFile;
    readStream();
}

// The caller's stream is not owned, yet item and compatibility-version reads use it after this
// call.
void HevcImageFileReader::initialize(std::istream& input)
{
    mInputStream = &input;
    readStream();
}

// Only a file this reader opened by name is closed, and a caller's stream is left as it is. Parsed
// records are kept, but isInitialized rejects queries until the next initialize.
void HevcImageFileReader::close()
{
    if (mFile.is_open()) {
        mFile.close();
    }
    mState = State::Uninitialized;
}

HevcImageFileReader::State HevcImageFileReader::getState() const
{
    return mState;
}

// Returns nothing and throws UNINITIALIZED unless the state is Initializing or Ready.
void HevcImageFileReader::isInitialized() const
{
    if (mState != State::Initializing && mState != State::Ready) {
        throw Exception(UNINITIALIZED);
    }
}

void HevcImageFileReader::readStream()
{
    // If a later step throws, the state stays Initializing.
    mState = State::Initializing;
    // Must run before the walk: otherwise tracks from an earlier parse would make processMovie
    // report their IDs as taken.
    forgetMovie();
    std::istream& input = *mInputStream;
    // The end of the input is measured once, and both the root walk and later item reads are
    // bounded by it.
    mInputEnd = RootBoxReader::measureEnd(input);
    RootBoxReader boxes(input, mInputEnd);

    RootBoxCounts counts;
    // The walk ends at end of input or after maxRootBoxes boxes; any boxes past that count are
    // left unread and raise no error.
    for (std::uint32_t boxNumber = 0; boxNumber < maxRootBoxes && input.peek() != std::istream::traits_type::eof();
         ++boxNumber) {
        const RootBoxReader::Header header = boxes.readHeader();
        BitStream boxBytes;
        if (header.type == "ftyp") {
            if (++counts.ftyp > 1) {
                throw Exception(FILE_READ_ERROR, "Multiple ftyp boxes");
            }
            boxes.load(header, boxBytes);
            processFileType(boxBytes);
        } else if (header.type == "meta") {
            if (++counts.meta > 1) {
                throw Exception(FILE_READ_ERROR, "Multiple meta boxes");
            }
            boxes.load(header, boxBytes);
            processMeta(boxBytes);
        } else if (header.type == "moov") {
            if (++counts.moov > 1) {
                throw Exception(FILE_READ_ERROR, "Multiple moov boxes");
            }
            boxes.load(header, boxBytes);
            processMovie(boxBytes);
        } else if (header.type == "free") {
            std::cout << "Exif free " << std::endl;
            boxes.skip(header);
        } else if (header.type == "mdat") {
            boxes.skip(header);
        } else {
            logWarning() << "Skipping root level box of unknown type '" << header.type << "'" << std::endl;
            boxes.skip(header);
        }
    }

    // A read that failed because the input ended sets eofbit and passes this check; any other
    // failure or bad stream is an error.
    if ((input.rdstate() & (std::ios::failbit | std::ios::badbit)) != 0 && !input.eof()) {
        throw Exception(FILE_READ_ERROR);
    }
    // Item and sample data are read later, from anywhere in the input.
    input.clear();

    // File features can only be computed after the walk, because they depend on both the meta and
    // the track records.
    computeFileFeatures();
    publishFileProperties();
    mState = State::Ready;
}

// A second initialize parses again on top of the records, as for the root
// meta box, which gets a new context ID. Tracks come back under their own IDs,
// so the ones read before give way instead of being taken for a clash.
void HevcImageFileReader::forgetMovie()
{
    // Reads mContextInfo, so every map keyed by a track must be pruned before the track entries of
    // mContextInfo are erased.
    const auto ofTrack = [this](ContextId id) {
        const auto context = mContextInfo.find(id);
        return context != mContextInfo.end() && context->second.contextType == ContextType::Track;
    };
    // Entries of meta contexts survive; only pairs whose context ID names a track are dropped.
    std::erase_if(mCodecTypes, [&](const auto& entry) { return ofTrack(entry.first.first); });
    std::erase_if(mDecoderConfigIds, [&](const auto& entry) { return ofTrack(entry.first.first); });
    std::erase_if(mParameterSets, [&](const auto& entry) { return ofTrack(entry.first.first); });
    std::erase_if(mNalLengthSizes, [&](const auto& entry) { return ofTrack(entry.first.first); });
    std::erase_if(mContextInfo, [](const auto& entry) { return entry.second.contextType == ContextType::Track; });
    mTrackContextInfo.clear();
    mTrackProperties.clear();
    mMovieProperties = MovieProperties();
    mMatrix.clear();
}

// The brand check may throw, and it runs before the assignment, so a rejected ftyp leaves
// mFileTypeBox unchanged.
void HevcImageFileReader::processFileType(BitStream& boxBytes)
{
    FileTypeBox fileType;
    fileType.parseBox(boxBytes);
    BrandRules::check(fileType);
    mFileTypeBox = fileType;
}

void HevcImageFileReader::processMeta(BitStream& boxBytes)
{
    const ContextId contextId = static_cast<ContextId>(getNextId(1000));
    MetaBox& metaBox = mMetaBoxMap[contextId];
    metaBox.parseBox(boxBytes);

    std::istream& input = *mInputStream;
    // Item reads seek elsewhere in the input, so the callback restores the stream position the
    // build had before the read.
    MetaContextBuilder builder(metaBox, contextId, [this, &metaBox, &input](ItemId itemId, std::vector<std::uint8_t>& data) {
        const std::istream::pos_type position = input.tellg();
        readItem(metaBox, itemId, data);
        input.seekg(position);
    });
    MetaContextRecords records = builder.build();

    // Properties are replaced rather than merged, so only the last meta box parsed is published.
    // The per-key maps below overwrite entries with equal keys.
    mMetaBoxProperties = std::move(records.properties);
    mContextInfo[contextId] = records.contextInfo;
    mMetaContextInfo[contextId] = std::move(records.metaContextInfo);
    for (auto& [key, codecType] : records.codecTypes) {
        mCodecTypes[key] = std::move(codecType);
    }
    for (auto& [key, sets] : records.parameterSets) {
        mParameterSets[key] = std::move(sets);
    }
    for (const auto& [key, configId] : records.decoderConfigIds) {
        mDecoderConfigIds[key] = configId;
    }
    for (const auto& [key, lengthSize] : records.nalLengthSizes) {
        mNalLengthSizes[key] = lengthSize;
    }
}

void HevcImageFileReader::processMovie(BitStream& boxBytes)
{
    MovieBox movieBox;
    movieBox.parseBox(boxBytes);
    MovieRecords movie = MovieParser::parse(movieBox);
    // Every track ID is checked before any track is stored, so a clash throws with none of the
    // movie recorded.
    for (const TrackRecords& track : movie.tracks) {
        // A track ID is a context ID: one that is taken would mix two contexts' records.
        if (mContextInfo.count(track.trackId) != 0) {
            throw Exception(FILE_READ_ERROR, "Track ID " + std::to_string(track.trackId) + " is taken.");
        }
    }
    for (TrackRecords& track : movie.tracks) {
        storeTrack(std::move(track));
    }
    // Movie properties are reset to defaults; only the matrix is taken from the parse.
    mMovieProperties = MovieProperties();
    mMatrix = std::move(movie.matrix);
}

// Each sample is keyed by track ID and sample number, and points to the key of its sample
// description. For example, sample 5 of track 2 using description 1 gives mDecoderConfigIds[{2,5}]
// = {2,1}, and that key finds the parameter sets and NAL length size.
void HevcImageFileReader::storeTrack(TrackRecords&& track)
{
    const ContextId id = track.trackId;
    for (auto& [sample, codecType] : track.codecTypes) {
        mCodecTypes[{id, sample}] = std::move(codecType);
    }
    for (const auto& [sample, descriptionIndex] : track.sampleDescriptionIndices) {
        mDecoderConfigIds[{id, sample}] = {id, descriptionIndex};
    }
    for (auto& [descriptionIndex, sets] : track.parameterSets) {
        mParameterSets[{id, descriptionIndex}] = std::move(sets);
    }
    for (const auto& [descriptionIndex, lengthSize] : track.nalLengthSizes) {
        mNalLengthSizes[{id, descriptionIndex}] = lengthSize;
    }
    mTrackProperties[id] = std::move(track.properties);
    mTrackContextInfo[id] = std::move(track.contextInfo);
    ContextInfo context;
    context.contextType = ContextType::Track;
    // Registering the track context here is what the clash check and forgetMovie later look for.
    mContextInfo[id] = context;
}

void HevcImageFileReader::computeFileFeatures()
{
    mFileFeatures.clear();  // of the file parsed last, after a second initialize too
    mFileId = static_cast<std::uint32_t>(getNextId(0));
    // A root meta box counts as present only when its context ID has meta context records.
    const auto meta = mMetaContextInfo.find(mMetaBoxProperties.contextId);
    if (meta != mMetaContextInfo.end()) {
        mFileFeatures.insert(FileFeature::HasRootLevelMetaBox);
        if (mMetaBoxProperties.metaBoxFeatures.contains(MetaBoxFeature::HasCoverImage)) {
            mFileFeatures.insert(FileFeature::HasCoverImage);
        }
        // Items whose role is "master" are counted: one gives HasSingleImage, two or more give
        // HasImageCollection, and none gives neither.
        std::size_t masters = 0;
        for (const auto& [itemId, itemInfo] : meta->second.itemInfoMap) {
            masters += itemInfo.role == "master" ? 1 : 0;
        }
        if (masters == 1) {
            mFileFeatures.insert(FileFeature::HasSingleImage);
        } else if (masters >= 2) {
            mFileFeatures.insert(FileFeature::HasImageCollection);
        }
    }
    // One track with a feature is enough to set the matching file feature.
    for (const auto& [trackId, track] : mTrackProperties) {
        if (track.trackFeatures.contains(TrackFeature::IsMasterImageSequence)) {
            mFileFeatures.insert(FileFeature::HasImageSequence);
        }
        if (track.trackFeatures.contains(TrackFeature::HasAlternatives)) {
            mFileFeatures.insert(FileFeature::HasAlternateTracks);
        }
    }
}

// These are copies, so changes to the member records show to callers only after this runs again.
void HevcImageFileReader::publishFileProperties()
{
    mFileProperties.fileId = mFileId;
    mFileProperties.fileFeatures = mFileFeatures;
    mFileProperties.movieProperties = mMovieProperties;
    mFileProperties.trackProperties = mTrackProperties;
    mFileProperties.rootLevelMetaBoxProperties = mMetaBoxProperties;
}

void HevcImageFileReader::readItem(const MetaBox& metaBox, ItemId itemId, std::vector<std::uint8_t>& data)
{
    // A fresh ItemDataReader is made for each item, bounded by the input end measured at parse
    // time.
    ItemDataReader(*mInputStream, mInputEnd).read(metaBox, itemId, data);
}

void HevcImageFileReader::listReferencesFrom(ContextId contextId, ItemId fromItemId, const std::string& referenceType,
                                             IdVector& toItemIds) const
{
    isInitialized();
    const auto context = mContextInfo.find(contextId);
    const auto metaBox = mMetaBoxMap.find(contextId);
    // The ID must name a meta context that also has a parsed meta box.
    if (context == mContextInfo.end() || context->second.contextType != ContextType::Meta
        || metaBox == mMetaBoxMap.end()) {
        throw Exception(INVALID_CONTEXT_ID);
    }
    const FourCCInt type(referenceType);
    // The output is cleared only after validation, and targets from several reference boxes of the
    // same item are appended in box order.
    toItemIds.clear();
    for (const SingleItemTypeReferenceBox& reference : metaBox->second.getItemReferenceBox().getReferencesByType(type)) {
        if (reference.getFromItemId() == fromItemId) {
            const IdVector targets = reference.getToItemIds();
            toItemIds.insert(toItemIds.end(), targets.begin(), targets.end());
        }
    }
}

// Looks through root boxes for the first mdat whose first 16 bytes carry the marker and reads the
// version from it. Returns 0 when no such mdat is found or no digits follow the marker.
std::int32_t HevcImageFileReader::readCompatibilityVersion()
{
    isInitialized();
    std::istream& input = *mInputStream;
    input.clear();
    RootBoxReader boxes(input, mInputEnd);
    std::int32_t version = 0;
    while (input.peek() != std::istream::traits_type::eof()) {
        const RootBoxReader::Header header = boxes.readHeader();
        if (header.type != "mdat") {
            boxes.skip(header);
            continue;
        }
        BitStream prefix;
        // Sixteen bytes are the 8-byte header, the 4 marker bytes and 4 version characters. An
        // mdat too short to hold them is passed over.
        boxes.loadPrefix(header, 16, prefix);
        if (prefix.getSize() != 16) {
            continue;
        }
        std::string marker;
        prefix.readStringAt(marker, 8, 4);
        if (marker != compatibilityMarker) {
            continue;
        }
        std::string digits;
        prefix.readStringAt(digits, 12, 4);
        // Only leading digits are used, so "12ab" gives 12. With no digits a warning is logged and
        // the scan stops anyway.
        std::size_t count = 0;
        while (count < digits.size() && std::isdigit(static_cast<unsigned char>(digits[count])) != 0) {
            ++count;
        }
        if (count == 0) {
            logWarning() << "Ignoring incomprehensible assumed compatibility version found in 'mdat'." << std::endl;
        } else {
            version = std::stoi(digits.substr(0, count));
        }
        break;
    }
    input.clear();
    // The stream is left cleared and at its start, whatever the scan read.
    input.seekg(0);
    return version;
}
