// The parts of the EXIF transfer that open the HEIC file with the reader.
#include "exif/HeicExif.h"

#include "exif/ExifItemBlock.h"
#include "exif/StringUtilities.h"

#include "heif/reader/HevcImageFileReader.h"

#include <exception>
#include <map>
#include <sstream>
#include <vector>

ExifData* CreateHeicExifData(const uint8_t* bytes, uint64_t length)
{
    if (bytes == nullptr)
        return nullptr;
    std::string block;
    try {
        // The whole byte range is copied into a string stream for the reader; any std::exception
        // while opening it or looking up the item yields null.
        std::istringstream stream(std::string(reinterpret_cast<const char*>(bytes), length));
        HevcImageFileReader reader;
        reader.initialize(stream);
        block = GetHeicExifBlock(reader);
    } catch (const std::exception&) {
        return nullptr;
    }
    // An empty block from GetHeicExifBlock also fails the parse, so a file without an Exif item
    // prints this same message.
    const HeicExifInfo info = ParseHeicExifInfo(block);
    if (!info.valid) {
        std::printf("获取Heic Exif信息失败!");
        return nullptr;
    }
    ExifData* data = BuildHeicExifData(info);
    if (data == nullptr)
        std::printf("创建libExif 对象失败!");
    return data;
}

std::string GetHeicExifBlock(HevcImageFileReader& reader)
{
    try {
        const ContextId context = reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
        const std::map<ItemId, std::string> types = reader.getMetadataItemTypes(context);
        // Items come in ascending ItemId order, and the first whose type lowercases to "exif" is
        // read; any exception, or no such item, gives an empty block.
        for (const auto& [itemId, type] : types) {
            if (ToLower(type) != "exif")
                continue;
            std::vector<uint8_t> item;
            reader.readItemData(context, itemId, item);
            return ExifBlockFromItem(item);
        }
    } catch (...) {
    }
    return {};
}

