/*
 * Declares the file delivery extension of an item info entry, keeping its group IDs in a fixed
 * array of 256 slots beside an 8-bit count telling how many of them are in use.
 */
#pragma once

#include "heif/common/ItemInfoExtension.h"

#include <array>
#include <cstdint>
#include <string>

// The file delivery extension of a version 1 'infe' entry.
class FDItemInfoExtension : public ItemInfoExtension
{
public:
    // One more than the largest 8-bit count, so any count read from the data indexes inside the
    // array.
    static constexpr std::size_t groupIdSlots = 256;

    FDItemInfoExtension() = default;

    void setContentLocation(const std::string& location);
    std::string getContentLocation() const;
    void setContentMD5(const std::string& md5);
    std::string getContentMD5() const;
    void setContentLength(std::uint64_t length);
    std::uint64_t getContentLength() const;
    void setTransferLength(std::uint64_t length);
    std::uint64_t getTransferLength() const;
    void setNumberOfGroupIds(std::uint8_t count);
    std::uint8_t getNumberOfGroupIds() const;
    // Index 0..255; std::out_of_range beyond the slots.
    void setGroupId(std::uint32_t index, std::uint32_t groupId);
    std::uint32_t getGroupId(std::uint32_t index) const;

    void write(BitStream& bitstr) const override;
    void parse(BitStream& bitstr) override;
    std::unique_ptr<ItemInfoExtension> clone() const override;

private:
    std::string contentLocation;
    std::string contentMD5;
    std::uint64_t contentLength = 0;
    std::uint64_t transferLength = 0;
    // Number of leading groupIds slots that write emits and parse fills.
    std::uint8_t entryCount = 0;
    // Value-initialized to zeros; slots past the count are carried through copies but never
    // written.
    std::array<std::uint32_t, groupIdSlots> groupIds{};
};
