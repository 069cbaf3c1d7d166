#pragma once

#include "heif/common/BitStream.h"
#include "heif/common/FileTypeBox.h"
#include "heif/common/MetaBox.h"
#include "heif/reader/ImageFileReaderInterface.h"
#include "heif/reader/ReaderContextInfo.h"
#include "heif/reader/TrackRecords.h"

#include <cstdint>
#include <fstream>
#include <istream>
#include <map>
#include <string>
#include <vector>

// The reader of HEIF/ISOBMFF files: the whole file is parsed once, at
// initialize, into the records below; the queries answer from those records
// and read item and sample bytes from the still-open input on demand.
class HevcImageFileReader : public ImageFileReaderInterface
{
public:
    enum class State : std::int32_t
    {
        Uninitialized = 0,
        Initializing = 1,  // also after a failed parse: its records stay readable
        Ready = 2,
    };

    HevcImageFileReader();
    ~HevcImageFileReader() override;

    void initialize(const std::string& fileName) override;
    void initialize(std::istream& input) override;
    void close() override;

    std::string getMajorBrand() const override;
    std::uint32_t getMinorVersion() const override;
    std::vector<std::string> getCompatibleBrands() const override;

    std::uint32_t getDisplayWidth(ContextId contextId) const override;
    std::uint32_t getDisplayHeight(ContextId contextId) const override;
    std::uint32_t getWidth(ContextId contextId, ItemId itemId) const override;
    std::uint32_t getHeight(ContextId contextId, ItemId itemId) const override;
    std::vector<std::int32_t> getMatrix() const override;
    float getPlaybackDurationInSecs(ContextId contextId) const override;
    void setForcedTimedPlayback(ContextId contextId, float framesPerSecond) override;
    void setForcedLoopPlayback(ContextId contextId, bool forceLoop) override;

    void listItemsOfType(ContextId contextId, const std::string& itemType, IdVector& itemIds) const override;
    std::string getTypeOfItem(ContextId contextId, ItemId itemId) const override;
    void listReferencesFrom(ContextId contextId, ItemId fromItemId, const std::string& referenceType,
                            IdVector& toItemIds) const override;
    void listReferencesTo(ContextId contextId, ItemId toItemId, const std::string& referenceType,
                          IdVector& fromItemIds) const override;
    ItemId getPrimaryItemId(ContextId contextId) const override;
    void readItemData(ContextId contextId, ItemId itemId, std::vector<std::uint8_t>& itemData) override;

    OverlayImageInfo getOverlayItemRecord(ContextId contextId, ItemId itemId) const override;
    GridImageInfo getGridItemRecord(ContextId contextId, ItemId itemId) const override;

    MirrorAxis getImirProperty(ContextId contextId, std::uint32_t index) const override;
    int getIrotProperty(ContextId contextId, std::uint32_t index) const override;
    std::string getAuxcProperty(ContextId contextId, std::uint32_t index) const override;
    RelativeLocation getRlocProperty(ContextId contextId, std::uint32_t index) const override;
    std::uint16_t getLselProperty(ContextId contextId, std::uint32_t index) const override;
    std::uint16_t getTolsProperty(ContextId contextId, std::uint32_t index) const override;
    CleanApertureRecord getClapProperty(ContextId contextId, std::uint32_t index) const override;
    std::vector<ItemPropertyInfo> listItemProperties(ContextId contextId, ItemId itemId) const override;

    void getItemDataWithDecoderParameters(ContextId contextId, ItemId itemId,
                                          std::vector<std::uint8_t>& itemData) override;
    std::vector<std::uint8_t> getProtectionSchemeInfo(ContextId contextId, ItemId itemId) const override;

    void getItemTimestamps(ContextId contextId, TimestampMap& timestamps) const override;
    void getTimestampsOfItem(ContextId contextId, ItemId itemId, std::vector<Timestamp>& timestamps) const override;
    void getItemsInDecodingOrder(ContextId contextId, IdTimePairs& itemDecodingOrder) const override;
    void listItemDependencies(ContextId contextId, ItemId itemId, IdVector& dependencies) const override;
    std::string getCodecType(ContextId contextId, ItemId itemId) const override;
    void getDecoderParameterSets(ContextId contextId, ItemId itemId, ParameterSetMap& parameterSets) const override;

    std::map<ItemId, std::string> getMetadataItemTypes(ContextId contextId) const override;

    // Looks for the compatibility version that a marked 'mdat' carries (see
    // the source for the marker); 0 when there is none. Reads from the
    // current position and leaves the stream at its start.
    std::int32_t readCompatibilityVersion();

    State getState() const;

private:
    // Code 11 unless the reader is initializing or ready.
    void isInitialized() const;

    void readStream();
    // Drops the movie and track records of an earlier parse.
    void forgetMovie();
    void processFileType(BitStream& boxBytes);
    void processMeta(BitStream& boxBytes);
    void processMovie(BitStream& boxBytes);
    void storeTrack(TrackRecords&& track);
    void computeFileFeatures();
    void publishFileProperties();

    // The item's bytes as its 'iloc' entry locates them, bounded by the input.
    void readItem(const MetaBox& metaBox, ItemId itemId, std::vector<std::uint8_t>& data);

    // Lookups of the queries: code 5 when the context is unknown or lacks the record.
    ContextType getContextType(ContextId contextId) const;
    const MetaBox& getMetaBox(ContextId contextId) const;
    const MetaContextInfo& getMetaContextInfo(ContextId contextId) const;
    // A 'grid' or 'iovl' record, with the checks both queries share.
    template <typename Record>
    Record derivedImageRecord(ContextId contextId, ItemId itemId,
                              std::map<ItemId, Record> MetaContextInfo::*records) const;
    const TrackContextInfo& getTrackContextInfo(ContextId contextId) const;
    const TrackProperties* findTrackProperties(ContextId contextId) const;
    void listSamplesOfType(ContextId contextId, const std::string& listName, IdVector& itemIds) const;
    // Length-prefixed NAL units to start codes, with the item's configured length size.
    void convertToByteStream(ContextId contextId, ItemId itemId, const std::vector<std::uint8_t>& data,
                             std::vector<std::uint8_t>& output) const;
    void readSample(const SampleInfo& sample, std::vector<std::uint8_t>& data);

    // Members in the order the parse fills them.
    std::ifstream mFile;
    std::istream* mInputStream = nullptr;
    std::uint64_t mInputEnd = 0;  // stream position one past the last byte

    std::uint32_t mFileId = 0;
    FileFeatureSet mFileFeatures;
    MovieProperties mMovieProperties;
    std::map<ContextId, TrackProperties> mTrackProperties;
    MetaBoxProperties mMetaBoxProperties;

    State mState = State::Uninitialized;

    std::map<ContextItemId, std::string> mCodecTypes;
    std::map<DecoderConfigId, ParameterSetMap> mParameterSets;
    std::map<ContextItemId, DecoderConfigId> mDecoderConfigIds;
    // Bytes of the NAL unit length fields (lengthSizeMinusOne + 1) per decoder configuration.
    std::map<DecoderConfigId, std::uint8_t> mNalLengthSizes;
    std::map<ContextId, ContextInfo> mContextInfo;
    FileTypeBox mFileTypeBox;
    std::map<ContextId, MetaBox> mMetaBoxMap;  // only the root meta box
    std::map<ContextId, MetaContextInfo> mMetaContextInfo;
    std::vector<std::int32_t> mMatrix;
    std::map<ContextId, TrackContextInfo> mTrackContextInfo;
};
