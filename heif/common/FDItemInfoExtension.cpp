/*
 * Holds the file delivery fields of an item info entry and serializes them in a fixed order: two
 * null-terminated strings, two 64-bit lengths, an 8-bit group ID count and that many 32-bit group
 * IDs. The count and the group ID slots are set separately, so write emits the first entryCount
 * slots whatever they hold.
 */
#include "heif/common/FDItemInfoExtension.h"

#include <stdexcept>

void FDItemInfoExtension::setContentLocation(const std::string& location)
{
    contentLocation = location;
}

std::string FDItemInfoExtension::getContentLocation() const
{
    return contentLocation;
}

void FDItemInfoExtension::setContentMD5(const std::string& md5)
{
    contentMD5 = md5;
}

std::string FDItemInfoExtension::getContentMD5() const
{
    return contentMD5;
}

void FDItemInfoExtension::setContentLength(std::uint64_t length)
{
    contentLength = length;
}

std::uint64_t FDItemInfoExtension::getContentLength() const
{
    return contentLength;
}

void FDItemInfoExtension::setTransferLength(std::uint64_t length)
{
    transferLength = length;
}

std::uint64_t FDItemInfoExtension::getTransferLength() const
{
    return transferLength;
}

// Only sets how many slots write and parse use; the slots keep their values, so a count of 3 with
// setGroupId on indexes 0 to 2 gives three written IDs.
void FDItemInfoExtension::setNumberOfGroupIds(std::uint8_t count)
{
    entryCount = count;
}

std::uint8_t FDItemInfoExtension::getNumberOfGroupIds() const
{
    return entryCount;
}

void FDItemInfoExtension::setGroupId(std::uint32_t index, std::uint32_t groupId)
{
    // at() throws std::out_of_range past slot 255; an index below 256 but at or past the count is
    // stored yet not written.
    groupIds.at(index) = groupId;
}

std::uint32_t FDItemInfoExtension::getGroupId(std::uint32_t index) const
{
    return groupIds.at(index);
}

void FDItemInfoExtension::write(BitStream& bitstr) const
{
    bitstr.writeNullTerminatedString(contentLocation);
    bitstr.writeNullTerminatedString(contentMD5);
    bitstr.writeUInt64(contentLength);
    bitstr.writeUInt64(transferLength);
    bitstr.writeUInt8(entryCount);
    // entryCount is at most 255, so groupIds[i] stays inside the 256 slots without a check.
    for (std::uint32_t i = 0; i < entryCount; ++i) {
        bitstr.writeUInt32(groupIds[i]);
    }
}

void FDItemInfoExtension::parse(BitStream& bitstr)
{
    bitstr.readNullTerminatedString(contentLocation);
    bitstr.readNullTerminatedString(contentMD5);
    contentLength = bitstr.readUInt64();
    transferLength = bitstr.readUInt64();
    entryCount = bitstr.readUInt8();
    // An 8-bit count always fits the 256 slots.
    for (std::uint32_t i = 0; i < entryCount; ++i) {
        groupIds[i] = bitstr.readUInt32();
    }
}

std::unique_ptr<ItemInfoExtension> FDItemInfoExtension::clone() const
{
    // Copies every field, the whole group ID array included, into a new object that the caller
    // owns through the base pointer.
    return std::make_unique<FDItemInfoExtension>(*this);
}
