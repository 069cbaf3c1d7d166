#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Identifiers the reader hands out. A meta context is the root 'meta' box, a
// track context one track of 'moov'. Items are 'infe' item IDs in a meta
// context and zero-based sample indices (decoding order) in a track context.
using ContextId = std::uint32_t;
using ItemId = std::uint32_t;
using IdVector = std::vector<std::uint32_t>;

// (context ID, item ID); pairs compare member by member.
using ContextItemId = std::pair<ContextId, ItemId>;

// (context ID, index): the 1-based 'ipco' index of an item's decoder
// configuration property, or a track's 1-based sample description number.
using DecoderConfigId = std::pair<ContextId, std::uint32_t>;

// "VPS", "SPS", "PPS" to the NAL units of that kind, each behind 00 00 00 01.
using ParameterSetMap = std::map<std::string, std::vector<std::uint8_t>>;

enum class ContextType : std::int32_t
{
    Meta = 0,
    Track = 1,
};
