#pragma once

#include "heif/common/ItemPropertyInfo.h"
#include "heif/reader/FileProperties.h"
#include "heif/reader/GridImageInfo.h"
#include "heif/reader/ItemPropertyRecords.h"
#include "heif/reader/OverlayImageInfo.h"
#include "heif/reader/ReaderIds.h"

#include <cstdint>
#include <exception>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The HEIF reader as callers see it: initialize once from a file or a stream,
// then ask about its contexts (the root 'meta' box and the tracks of 'moov').
// The reader's own failures are FileReaderException with a status code; errors
// of the box classes pass through unchanged.
class ImageFileReaderInterface
{
public:
    enum StatusCode : std::int32_t
    {
        FILE_OPEN_ERROR = 0,
        FILE_HEADER_ERROR = 1,
        FILE_READ_ERROR = 2,
        UNSUPPORTED_CODE_TYPE = 3,
        INVALID_FUNCTION_PARAMETER = 4,
        INVALID_CONTEXT_ID = 5,
        INVALID_ITEM_ID = 6,
        INVALID_PROPERTY_INDEX = 7,
        INVALID_SAMPLE_DESCRIPTION_INDEX = 8,
        PROTECTED_ITEM = 9,
        UNPROTECTED_ITEM = 10,
        UNINITIALIZED = 11,
        NOT_APPLICABLE = 12,
    };

    class FileReaderException : public std::exception
    {
    public:
        explicit FileReaderException(std::int32_t statusCode, std::string message = std::string());

        std::int32_t getStatusCode() const;
        const std::string& getMessage() const;
        // The message, or the code's own text when the message is empty.
        const char* what() const noexcept override;

    private:
        std::int32_t statusCode;
        std::string message;
    };

    // Times are milliseconds, in 64 bits: a long time-lapse passes 2^32 ms
    // (about 50 days). In getItemsInDecodingOrder a dependency listed before
    // the sample that needs it has the time noTime.
    using Timestamp = std::uint64_t;
    using IdTimePairs = std::vector<std::pair<ItemId, Timestamp>>;
    using TimestampMap = std::map<Timestamp, ItemId>;
    static constexpr Timestamp noTime = ~Timestamp{0};

    ImageFileReaderInterface() = default;
    virtual ~ImageFileReaderInterface();

    ImageFileReaderInterface(const ImageFileReaderInterface&) = delete;
    ImageFileReaderInterface& operator=(const ImageFileReaderInterface&) = delete;

    virtual void initialize(const std::string& fileName) = 0;
    // Reads from the stream's current position. The stream is not owned and
    // must outlive the reader: item and sample data are read from it on demand.
    virtual void initialize(std::istream& input) = 0;
    virtual void close() = 0;

    virtual std::string getMajorBrand() const = 0;
    virtual std::uint32_t getMinorVersion() const = 0;
    virtual std::vector<std::string> getCompatibleBrands() const = 0;
    virtual const FileProperties& getFileProperties() const;

    virtual std::uint32_t getDisplayWidth(ContextId contextId) const = 0;
    virtual std::uint32_t getDisplayHeight(ContextId contextId) const = 0;
    virtual std::uint32_t getWidth(ContextId contextId, ItemId itemId) const = 0;
    virtual std::uint32_t getHeight(ContextId contextId, ItemId itemId) const = 0;
    virtual std::vector<std::int32_t> getMatrix() const = 0;
    virtual float getPlaybackDurationInSecs(ContextId contextId) const = 0;
    virtual void setForcedTimedPlayback(ContextId contextId, float framesPerSecond) = 0;
    virtual void setForcedLoopPlayback(ContextId contextId, bool forceLoop) = 0;

    virtual void listItemsOfType(ContextId contextId, const std::string& itemType, IdVector& itemIds) const = 0;
    virtual std::string getTypeOfItem(ContextId contextId, ItemId itemId) const = 0;
    virtual void listReferencesFrom(ContextId contextId, ItemId fromItemId, const std::string& referenceType,
                                    IdVector& toItemIds) const = 0;
    virtual void listReferencesTo(ContextId contextId, ItemId toItemId, const std::string& referenceType,
                                  IdVector& fromItemIds) const = 0;
    virtual ItemId getPrimaryItemId(ContextId contextId) const = 0;
    virtual void readItemData(ContextId contextId, ItemId itemId, std::vector<std::uint8_t>& itemData) = 0;

    virtual OverlayImageInfo getOverlayItemRecord(ContextId contextId, ItemId itemId) const = 0;
    virtual GridImageInfo getGridItemRecord(ContextId contextId, ItemId itemId) const = 0;

    // The index is the zero-based 'ipco' position that listItemProperties gives.
    virtual MirrorAxis getImirProperty(ContextId contextId, std::uint32_t index) const = 0;
    // Anti-clockwise, in degrees: 0, 90, 180 or 270.
    virtual int getIrotProperty(ContextId contextId, std::uint32_t index) const = 0;
    virtual std::string getAuxcProperty(ContextId contextId, std::uint32_t index) const = 0;
    virtual RelativeLocation getRlocProperty(ContextId contextId, std::uint32_t index) const = 0;
    virtual std::uint16_t getLselProperty(ContextId contextId, std::uint32_t index) const = 0;
    virtual std::uint16_t getTolsProperty(ContextId contextId, std::uint32_t index) const = 0;
    virtual CleanApertureRecord getClapProperty(ContextId contextId, std::uint32_t index) const = 0;
    virtual std::vector<ItemPropertyInfo> listItemProperties(ContextId contextId, ItemId itemId) const = 0;

    virtual void getItemDataWithDecoderParameters(ContextId contextId, ItemId itemId,
                                                  std::vector<std::uint8_t>& itemData) = 0;
    virtual std::vector<std::uint8_t> getProtectionSchemeInfo(ContextId contextId, ItemId itemId) const = 0;

    virtual void getItemTimestamps(ContextId contextId, TimestampMap& timestamps) const = 0;
    virtual void getTimestampsOfItem(ContextId contextId, ItemId itemId, std::vector<Timestamp>& timestamps) const = 0;
    virtual void getItemsInDecodingOrder(ContextId contextId, IdTimePairs& itemDecodingOrder) const = 0;
    virtual void listItemDependencies(ContextId contextId, ItemId itemId, IdVector& dependencies) const = 0;
    virtual std::string getCodecType(ContextId contextId, ItemId itemId) const = 0;
    virtual void getDecoderParameterSets(ContextId contextId, ItemId itemId, ParameterSetMap& parameterSets) const = 0;

    virtual void setFileProperties(const FileProperties& fileProperties);

    // Item ID to item type ("Exif", "mime", ...) of every item of a meta context
    // that is not an image: how callers find the metadata items.
    virtual std::map<ItemId, std::string> getMetadataItemTypes(ContextId contextId) const = 0;

protected:
    FileProperties mFileProperties;
};
